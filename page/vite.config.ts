import { defineConfig, type Plugin } from "vite";
import preact from "@preact/preset-vite";

export default defineConfig({
  plugins: [preact(), requireIdentity()],
  // The page is served from the app's own origin by absolute paths.
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: false,
    target: "es2021",
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    // The list's styles are rules of imported style sheets, which its tests read back.
    css: true,
    // The tests pin the name the app is built with.
    env: { VITE_PRODUCT_NAME: "Velmora Clients", VITE_BRIDGE_HANDLER: "velmora" },
  },
});

/**
 * Stops `vite build` when the app's name or the bridge's handler is not given:
 * the page would show "undefined" where the name belongs, or reach no bridge.
 */
function requireIdentity(): Plugin {
  return {
    name: "require-identity",
    configResolved(config) {
      if (config.command !== "build") return;
      for (const variable of ["VITE_PRODUCT_NAME", "VITE_BRIDGE_HANDLER"]) {
        const value: unknown = config.env[variable];
        if (typeof value !== "string" || value.trim() === "") {
          throw new Error(
            `${variable} is not set. The page takes the app's identity from the build; the CMake build ` +
              `passes it, and a build by hand needs it too: ${variable}="<value>" npm run build`,
          );
        }
      }
    },
  };
}
