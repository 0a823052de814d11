// The top bar's title as the button of the account menu: the accounts, "Add
// account…", from two accounts on "All accounts" and "Rename…", the shown
// account's notifications, and the appearance.

import type { JSX } from "preact";
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import { timeOfDay } from "../model/timeOfDay";
import { focusForKeyboard } from "../peerList/listMarkup";
import { placePopup } from "../peerList/popup";
import { enabledMenuItems, useMenuDismiss } from "../peerList/useMenuDismiss";
import { loadAbout } from "../native/about";
import { PRODUCT_NAME } from "../native/identity";
import { AboutDialog } from "./AboutDialog";
import type { Appearance } from "../native/settings";
import type { NotifyAfter } from "../model/watch";

export interface MenuAccount {
  id: string;
  /** The name shown for it. */
  name: string;
  active: boolean;
  /** Since when its refreshes fail, where the menu is the place that tells it; null otherwise. */
  unreachableSince: Date | null;
}

export interface AccountMenuModel {
  accounts: MenuAccount[];
  /** Whether the "All accounts" view is shown. */
  allView: boolean;
  onSwitch(id: string): void;
  onShowAll(): void;
  onAdd(): void;
  /** Names the active account; empty text: its server's name again. */
  onRename(name: string): void;
  /** The name the user gave the active account, for the rename field; null when none. */
  currentName: string | null;
  appearance: Appearance;
  onAppearance(appearance: Appearance): void;
  /** What the account shown asks to be notified of; absent where no one account is shown. */
  notices?: MenuNotices;
  /** Opens Activity for the accounts shown; absent where there is none. */
  onActivity?(): void;
  /** Writes the peers shown now in a form the user chooses; absent where no list is shown. */
  onExport?(): void;
}

export interface MenuNotices {
  joinLeave: boolean;
  notifyAfter: NotifyAfter;
  onJoinLeave(on: boolean): void;
  onNotifyAfter(minutes: NotifyAfter): void;
}

export const JOIN_LEAVE_LABEL = "Notify when peers join or leave";

/** The "Notify after" menu's items, in order. */
export const NOTIFY_AFTER_ITEMS: readonly { minutes: NotifyAfter; label: string }[] = [
  { minutes: 0, label: "At once" },
  { minutes: 2, label: "2 minutes" },
  { minutes: 5, label: "5 minutes" },
  { minutes: 15, label: "15 minutes" },
];

/** The appearance menu's items, in order. */
export const APPEARANCES: readonly { appearance: Appearance; label: string }[] = [
  { appearance: "dark", label: "Dark" },
  { appearance: "follow", label: "Follow the desktop" },
];

/** "unreachable since 10:42" */
export function unreachableText(since: Date): string {
  return `unreachable since ${timeOfDay(since)}`;
}

type Open = { byKeyboard: boolean; focus: "first" | "last" | "checked" } | null;

export interface AccountTitleProps {
  /** What the title shows; also the button's accessible name. */
  title: string;
  menu: AccountMenuModel;
}

/**
 * The title, a button that looks as the plain title did and opens the
 * account menu. A screen reader reads the title, that it opens a menu, and
 * "Accounts". From two accounts on a small mark follows the title.
 */
export function AccountTitle({ title, menu }: AccountTitleProps) {
  const button = useRef<HTMLButtonElement>(null);
  const [open, setOpen] = useState<Open>(null);
  const [renaming, setRenaming] = useState(false);
  const [about, setAbout] = useState(false);
  const several = menu.accounts.length > 1;

  const close = (refocus: boolean) => {
    setOpen(null);
    if (refocus && button.current) focusForKeyboard(button.current);
  };

  const onKeyDown = (event: JSX.TargetedKeyboardEvent<HTMLButtonElement>) => {
    if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
    event.preventDefault();
    setOpen({ byKeyboard: true, focus: event.key === "ArrowDown" ? "first" : "last" });
  };

  const choose = (action: () => void) => {
    close(true);
    action();
  };

  return (
    <>
      <button
        ref={button}
        type="button"
        class="app-title"
        aria-haspopup="menu"
        aria-expanded={open !== null}
        aria-describedby="account-menu-description"
        // A click from Enter or Space carries no click count.
        onClick={(event) => (open ? close(false) : setOpen({ byKeyboard: event.detail === 0, focus: "checked" }))}
        onKeyDown={onKeyDown}
      >
        {title}
        {several && (
          <span class="account-mark" aria-hidden="true">
            {" ▾"}
          </span>
        )}
      </button>
      <span id="account-menu-description" hidden>
        Accounts
      </span>
      {open && button.current && (
        <AccountMenu
          anchor={button.current}
          open={open}
          menu={menu}
          onClose={close}
          onChoose={choose}
          onRename={() => setRenaming(true)}
          onAbout={() => setAbout(true)}
        />
      )}
      {about && <AboutDialog load={loadAbout} onClose={() => setAbout(false)} />}
      {renaming && button.current && (
        <RenameDialog
          anchor={button.current}
          name={menu.currentName ?? ""}
          onDone={(name) => {
            setRenaming(false);
            if (name !== null) menu.onRename(name);
            if (button.current) focusForKeyboard(button.current);
          }}
        />
      )}
    </>
  );
}

interface AccountMenuProps {
  anchor: HTMLElement;
  open: NonNullable<Open>;
  menu: AccountMenuModel;
  onClose(refocus: boolean): void;
  onChoose(action: () => void): void;
  onRename(): void;
  onAbout(): void;
}

function anchorBelow(element: HTMLElement) {
  const rect = element.getBoundingClientRect();
  return { x: rect.left, below: rect.bottom + 4, above: rect.top - 4 };
}

function AccountMenu({ anchor, open, menu, onClose, onChoose, onRename, onAbout }: AccountMenuProps) {
  const element = useRef<HTMLDivElement>(null);
  const several = menu.accounts.length > 1;

  useLayoutEffect(() => {
    const root = element.current!;
    placePopup(root, anchorBelow(anchor));
    const items = enabledMenuItems(root);
    const checked = items.find((item) => item.getAttribute("aria-checked") === "true");
    const target = { first: items[0], last: items[items.length - 1], checked: checked ?? items[0] }[open.focus];
    if (open.byKeyboard) focusForKeyboard(target, { preventScroll: true });
    else target.focus({ preventScroll: true });
  }, []);

  const dismiss = useMenuDismiss(element, { onClose, anchor });

  return (
    <div
      ref={element}
      class="account-menu"
      role="menu"
      aria-label="Accounts"
      tabIndex={-1}
      onKeyDown={dismiss.onKeyDown}
      onFocusOut={dismiss.onFocusOut}
      onContextMenu={(event) => event.preventDefault()}
    >
      {menu.accounts.map((account) => (
        <button
          key={account.id}
          type="button"
          role="menuitemradio"
          aria-checked={account.active}
          data-account-id={account.id}
          onClick={() => onChoose(() => menu.onSwitch(account.id))}
        >
          <span class="account-name">{account.name}</span>
          {account.unreachableSince && <span class="account-note">{unreachableText(account.unreachableSince)}</span>}
        </button>
      ))}
      {several && (
        <button
          type="button"
          role="menuitemradio"
          aria-checked={menu.allView}
          data-all-accounts=""
          onClick={() => onChoose(menu.onShowAll)}
        >
          <span class="account-name">All accounts</span>
        </button>
      )}
      <div class="copy-menu-separator" role="separator" />
      <button type="button" role="menuitem" onClick={() => onChoose(menu.onAdd)}>
        Add account…
      </button>
      {/* Names the account shown; the view of all shows none alone. */}
      {several && !menu.allView && (
        <button type="button" role="menuitem" onClick={() => onChoose(onRename)}>
          Rename…
        </button>
      )}
      {menu.onActivity && (
        <button type="button" role="menuitem" aria-keyshortcuts="A" onClick={() => onChoose(menu.onActivity!)}>
          Activity
        </button>
      )}
      {menu.onExport && (
        <button type="button" role="menuitem" aria-keyshortcuts="Control+E" onClick={() => onChoose(menu.onExport!)}>
          Export…
        </button>
      )}
      {menu.notices && <NoticeItems notices={menu.notices} onChoose={onChoose} />}
      <div class="copy-menu-separator" role="separator" />
      <div role="group" aria-labelledby="appearance-heading">
        <div id="appearance-heading" class="menu-heading">
          Appearance
        </div>
        {APPEARANCES.map(({ appearance, label }) => (
          <button
            key={appearance}
            type="button"
            role="menuitemradio"
            aria-checked={menu.appearance === appearance}
            data-appearance={appearance}
            onClick={() => onChoose(() => menu.onAppearance(appearance))}
          >
            {label}
          </button>
        ))}
      </div>
      <div class="copy-menu-separator" role="separator" />
      <button type="button" role="menuitem" onClick={() => onChoose(onAbout)}>
        About {PRODUCT_NAME}
      </button>
    </div>
  );
}

/** The account's own notifications: peers joining or leaving, and how long a watched peer's disconnect lasts first. */
function NoticeItems({ notices, onChoose }: { notices: MenuNotices; onChoose(action: () => void): void }) {
  return (
    <>
      <div class="copy-menu-separator" role="separator" />
      <button
        type="button"
        role="menuitemcheckbox"
        aria-checked={notices.joinLeave}
        data-join-leave=""
        onClick={() => onChoose(() => notices.onJoinLeave(!notices.joinLeave))}
      >
        {JOIN_LEAVE_LABEL}
      </button>
      <div role="group" aria-labelledby="notify-after-heading">
        <div id="notify-after-heading" class="menu-heading">
          Notify after
        </div>
        {NOTIFY_AFTER_ITEMS.map(({ minutes, label }) => (
          <button
            key={minutes}
            type="button"
            role="menuitemradio"
            aria-checked={notices.notifyAfter === minutes}
            data-notify-after={minutes}
            onClick={() => onChoose(() => notices.onNotifyAfter(minutes))}
          >
            {label}
          </button>
        ))}
      </div>
    </>
  );
}

interface RenameDialogProps {
  anchor: HTMLElement;
  /** The name to start from; empty when the account goes by its server's name. */
  name: string;
  /** The name typed (empty: the server's name again), or null when cancelled. */
  onDone(name: string | null): void;
}

/** A small dialog under the title with one field for the active account's name. */
function RenameDialog({ anchor, name, onDone }: RenameDialogProps) {
  const element = useRef<HTMLFormElement>(null);
  const field = useRef<HTMLInputElement>(null);
  const [text, setText] = useState(name);

  useLayoutEffect(() => {
    placePopup(element.current!, anchorBelow(anchor));
    field.current?.focus();
    field.current?.select();
  }, []);

  return (
    <form
      ref={element}
      class="account-menu rename-account"
      role="dialog"
      aria-label="Rename account"
      onSubmit={(event) => {
        event.preventDefault();
        onDone(text);
      }}
      onKeyDown={(event) => {
        if (event.key !== "Escape") return;
        event.preventDefault();
        event.stopPropagation();
        onDone(null);
      }}
    >
      <label>
        Account name
        <input
          ref={field}
          class="search"
          type="text"
          value={text}
          placeholder="The server's name"
          onInput={(event) => setText(event.currentTarget.value)}
        />
      </label>
      <div class="rename-actions">
        <button type="button" onClick={() => onDone(null)}>
          Cancel
        </button>
        <button type="submit">Save</button>
      </div>
    </form>
  );
}
