// The main screen's own keys: the search field's shortcuts, the refresh,
// "Connected only", the export and the switch of accounts.

import type { RefObject } from "preact";
import { useEffect, useRef } from "preact/hooks";
import { enterList } from "../peerList/listMarkup";
import { accountKeyIndex, isTextEntry, type KeyOrigin, screenKeyAction } from "./screenKeys";

export interface ScreenShortcutsOptions {
  searchField: RefObject<HTMLInputElement>;
  /** The element around the peer list, where Down from the search field goes. */
  list: RefObject<HTMLElement>;
  searchText: string;
  onSearchInput(value: string): void;
  refreshing: boolean;
  onRefresh(): void;
  onToggleConnectedOnly(): void;
  /** Ctrl+E; absent where the screen offers no export. */
  onExport?(): void;
  onSwitchAccount(index: number): void;
  onShowAllAccounts(): void;
  /** "a" opens Activity where the menu offers it. */
  accountMenu?: { onActivity?(): void };
}

function originOf(target: EventTarget | null, searchField: HTMLInputElement | null): KeyOrigin {
  if (target !== null && target === searchField) return "search";
  if (!(target instanceof Element) || target === document.body || target === document.documentElement) {
    return "nothing";
  }
  return isTextEntry(target) ? "text-field" : "elsewhere";
}

/**
 * Ctrl+F and "/" to the search field, Escape to clear and then leave it, Down
 * into the list, Ctrl+R and F5 to refresh, "c" for "Connected only", "a" for Activity, Ctrl+E
 * to export, Ctrl+1
 * … Ctrl+9 for the first nine accounts, Ctrl+0 for all of them. Listens
 * on the whole document for as long as the screen is shown; keys that the
 * list or its menu took are left alone.
 */
export function useScreenShortcuts(options: ScreenShortcutsOptions): void {
  const latest = useRef(options);
  latest.current = options;

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented) return;
      const account = accountKeyIndex(event);
      if (account !== null) {
        event.preventDefault();
        if (account === "all") latest.current.onShowAllAccounts();
        else latest.current.onSwitchAccount(account);
        return;
      }
      const { searchField, list, searchText, onSearchInput, refreshing, onRefresh, onToggleConnectedOnly } =
        latest.current;
      const search = searchField.current;
      const origin = originOf(event.target, search);
      const action = screenKeyAction(event, { origin, searchEmpty: searchText === "", refreshing });
      if (!action) return;
      // Also keeps the webview from reloading the page on Ctrl+R and F5.
      event.preventDefault();
      switch (action) {
        case "focus-search":
          search?.focus();
          search?.select();
          break;
        case "refresh":
          onRefresh();
          break;
        case "ignore-refresh":
          break;
        case "clear-search":
          onSearchInput("");
          break;
        case "leave-search":
          search?.blur();
          break;
        case "enter-list":
          if (list.current) enterList(list.current);
          break;
        case "toggle-connected-only":
          onToggleConnectedOnly();
          break;
        case "open-activity":
          latest.current.accountMenu?.onActivity?.();
          break;
        case "export":
          latest.current.onExport?.();
          break;
      }
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, []);
}
