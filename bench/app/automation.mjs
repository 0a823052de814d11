// The automation build of the application under WebKitWebDriver, signed in
// and with its first refresh drawn.
import { processTable, processTree } from "./processes.mjs";
import { automationBinary } from "../../tests/e2e/lib/desktop.mjs";

/** Starts the automation build; `timeout` ms for its first refresh to be drawn. */
export async function launchAutomation(driver, { timeout = 30000 } = {}) {
  const session = await driver.launch(automationBinary);
  await session.request("POST", "/timeouts", { script: 600000 });
  const appPid = processTree(driver.child.pid).find(
    (pid) => pid !== driver.child.pid && processTable().get(pid)?.comm.startsWith("velmora-clients"),
  );
  if (!appPid) throw new Error("the automation build's process was not found");
  await session.waitFor(
    `const button = document.querySelector('button[title=Refresh]');
     return !!button && !button.disabled && !!document.querySelector('main.list button[aria-expanded]');`,
    { timeout, message: "the first refresh" },
  );
  return { session, appPid };
}
