// The automation build driven by a WebDriver of its own.
import { Driver } from "./webdriver.mjs";
import { automationBinary } from "./desktop.mjs";

/**
 * Starts the application with `dataHome` as its data folder, and `env` besides;
 * `quit()` ends it and its driver.
 */
export async function launchApp(dataHome, env = {}) {
  const driver = await Driver.start({ XDG_DATA_HOME: dataHome, ...env });
  const app = await driver.launch(automationBinary);
  await app.waitFor("return document.readyState === 'complete'");
  return {
    app,
    async quit() {
      try {
        await app.close();
      } finally {
        await driver.stop();
      }
    },
  };
}
