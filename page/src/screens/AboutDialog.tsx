// "About": the build's version, licence and home page, and where this user's
// files are on this machine, as the native side names them.

import { useEffect, useState } from "preact/hooks";
import { errorText } from "../native/bridge";
import type { AppAbout } from "../native/commands";
import { PRODUCT_NAME } from "../native/identity";
import { Overlay } from "./Overlay";

export interface AboutDialogProps {
  load(): Promise<AppAbout>;
  onClose(): void;
}

type Loaded = { about: AppAbout } | { failure: string } | null;

export function AboutDialog({ load, onClose }: AboutDialogProps) {
  const [loaded, setLoaded] = useState<Loaded>(null);

  useEffect(() => {
    let current = true;
    load().then(
      (about) => current && setLoaded({ about }),
      (failure: unknown) => current && setLoaded({ failure: errorText(failure) }),
    );
    return () => {
      current = false;
    };
  }, []);

  return (
    <Overlay title={`About ${PRODUCT_NAME}`} class="about" onClose={onClose}>
      {loaded === null && <p class="muted">Loading…</p>}
      {loaded !== null && "failure" in loaded && <p role="alert">Could not read the app's details: {loaded.failure}</p>}
      {loaded !== null && "about" in loaded && (
        <dl class="about-facts">
          <dt>Version</dt>
          <dd>{loaded.about.version}</dd>
          <dt>Licence</dt>
          <dd>{loaded.about.license}</dd>
          <dt>Home page</dt>
          <dd>{loaded.about.homepage}</dd>
          <dt>Settings</dt>
          <dd>{loaded.about.settings}</dd>
          <dt>Kept lists</dt>
          <dd>{loaded.about.keptLists}</dd>
        </dl>
      )}
    </Overlay>
  );
}
