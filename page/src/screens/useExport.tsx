// "Export…" and Ctrl+E on the main screen: the dialog, the export of the list
// as it is shown when the choice is made, and its notice at the foot of the
// window.

import type { JSX } from "preact";
import { useCallback, useContext, useEffect, useMemo, useRef, useState } from "preact/hooks";
import type { NoteLookup } from "../model/export/forms";
import { shownPeers } from "../model/export/shownPeers";
import type { Section } from "../model/types";
import { exportToFile, writeClipboardText } from "../native/commands";
import { createActionNotice, type NoticeSlotRef } from "../peerList/ActionNotice";
import { ClockContext } from "../state/clockContext";
import { exportShown, type ExportOutput } from "../state/exportShown";
import type { AccountMenuModel } from "./AccountMenu";
import { type ExportChoice, ExportDialog } from "./ExportDialog";

/** The notes' SSH user and port are not kept yet: no peer has one. */
const NO_NOTES: NoteLookup = () => undefined;

const NATIVE_OUTPUT: ExportOutput = { toFile: exportToFile, toClipboard: writeClipboardText };

export interface ExportOptions {
  sections: readonly Section[];
  accountMenu: AccountMenuModel;
  /** The title shown: the name the file offered is named after, outside the view of all accounts. */
  serverName: string;
  noteOf?: NoteLookup;
  noticeSlot: NoticeSlotRef;
  output?: ExportOutput;
}

export interface Export {
  /** Opens the dialog. */
  open(): void;
  /** The account menu with its "Export…" item. */
  menu: AccountMenuModel;
  /** The dialog while it is open, and the notice. */
  element: JSX.Element;
}

export function useExport(options: ExportOptions): Export {
  const latest = useRef(options);
  latest.current = options;
  const clock = useContext(ClockContext);
  const [open, setOpen] = useState(false);
  const notice = useMemo(() => createActionNotice({ current: options.noticeSlot }), []);
  useEffect(() => notice.dispose, []);

  const openDialog = useCallback(() => setOpen(true), []);
  const menu = useMemo(() => ({ ...options.accountMenu, onExport: openDialog }), [options.accountMenu]);

  const finish = (choice: ExportChoice | null) => {
    setOpen(false);
    if (!choice) return;
    const { sections, accountMenu, serverName, noteOf = NO_NOTES, output = NATIVE_OUTPUT } = latest.current;
    const accounts = accountMenu.allView ? new Map(accountMenu.accounts.map(({ id, name }) => [id, name])) : undefined;
    notice.clear();
    void exportShown(
      choice,
      { sections, accounts, accountName: accounts ? "all-accounts" : serverName, noteOf, now: new Date(clock.now()) },
      output,
    ).then((outcome) => {
      if (outcome) notice.show(outcome.notice, outcome.failed ? "error" : "done");
    });
  };

  const element = (
    <>
      {open && <ExportDialog shownCount={shownPeers(options.sections).length} onDone={finish} />}
      {notice.layer()}
    </>
  );
  return { open: openDialog, menu, element };
}
