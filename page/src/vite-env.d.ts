/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** The app's name; the build passes it in (vite.config.ts refuses to build without it). */
  readonly VITE_PRODUCT_NAME: string;
  /** The bridge's script message handler; the build passes it in like the name. */
  readonly VITE_BRIDGE_HANDLER: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
