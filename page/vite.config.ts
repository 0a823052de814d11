import { defineConfig, type Plugin } from "vite";
import preact from "@preact/preset-vite";

export default defineConfig({
  plugins: [preact(), requireProductName()],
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
    env: { VITE_PRODUCT_NAME: "Velmora Clients" },
  },
});

/**
 * Stops `vite build` when the app's name is not given: the page would show
 * "undefined" where the name belongs.
 */
function requireProductName(): Plugin {
  return {
    name: "require-product-name",
    configResolved(config) {
      const name: unknown = config.env.VITE_PRODUCT_NAME;
      if (config.command === "build" && (typeof name !== "string" || name.trim() === "")) {
        throw new Error(
          "VITE_PRODUCT_NAME is not set. The page takes the app's name from the build; the CMake " +
            'build passes it, and a build by hand needs it too: VITE_PRODUCT_NAME="<app name>" npm run build',
        );
      }
    },
  };
}
