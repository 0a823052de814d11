// The app's identity as the build gives it. The page names the app only
// through here, so that it shows the name the native side was built with.

/** The app's name, as the sign-in card and the window title show it. */
export const PRODUCT_NAME: string = import.meta.env.VITE_PRODUCT_NAME;

/** The script message handler the native side registered for the bridge. */
export const BRIDGE_HANDLER: string = import.meta.env.VITE_BRIDGE_HANDLER;
