/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** The app's name; the build passes it in (vite.config.ts refuses to build without it). */
  readonly VITE_PRODUCT_NAME: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
