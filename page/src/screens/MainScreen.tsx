import { memo } from "preact/compat";
import { useCallback, useLayoutEffect, useRef } from "preact/hooks";
import type { Section } from "../model/types";
import { NoticeSlotContext } from "../peerList/ActionNotice";
import { SectionList } from "../peerList/SectionList";
import type { ShownList } from "../state/shownList";
import { FailureHint } from "./FailureHint";
import { KeptListLine } from "./KeptListLine";
import { useScreenShortcuts } from "./keyboardScreen";
import { SearchField } from "./SearchField";
import { TopBar, type TopBarProps } from "./TopBar";
import { useExport } from "./useExport";
import type { NoteLookup } from "../model/export/forms";

/** The list, one account's or all accounts', and what the screen around it needs. */
export interface MainScreenProps extends TopBarProps, Omit<ShownList, "watched" | "onToggleWatch"> {
  searchText: string;
  onSearchInput(value: string): void;
  /** Whether peers that are not connected are hidden. */
  connectedOnly: boolean;
  onToggleConnectedOnly(): void;
  /** Ctrl+1 … Ctrl+9: shows the account at that index of the menu. */
  onSwitchAccount(index: number): void;
  /** Ctrl+0: shows the "All accounts" view. */
  onShowAllAccounts(): void;
  /** The SSH user and port of a peer's note, for the ssh_config export. */
  exportNoteOf?: NoteLookup;
}

/** Top bar, search, fold and "Connected only" buttons, the refresh banner and the scrolling list. */
export function MainScreen(props: MainScreenProps) {
  const searchField = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLElement>(null);
  const noticeSlot = useRef<HTMLDivElement>(null);
  const exporter = useExport({
    sections: props.sections,
    accountMenu: props.accountMenu,
    serverName: props.serverName,
    noteOf: props.exportNoteOf,
    noticeSlot,
  });
  useScreenShortcuts({ ...props, searchField, list, onExport: exporter.open });
  const focusSearch = useCallback(() => searchField.current?.focus(), []);
  // A new search text shows its results from the top; a refresh keeps the list where it is.
  const searched = useRef(props.searchText);
  useLayoutEffect(() => {
    if (searched.current === props.searchText) return;
    searched.current = props.searchText;
    if (list.current) list.current.scrollTop = 0;
  }, [props.searchText]);

  return (
    <div class="shell">
      <TopBar {...props} accountMenu={exporter.menu} />
      <div class="toolbar">
        <SearchField
          inputRef={searchField}
          value={props.searchText}
          onInput={props.onSearchInput}
          searchedPeers={props.searchedPeers}
        />
        <div class="fold-actions">
          <button type="button" class="linkish" onClick={props.onExpandAll}>
            Expand all
          </button>
          <span class="fold-sep">·</span>
          <button type="button" class="linkish" onClick={props.onCollapseAll}>
            Collapse all
          </button>
          <span class="fold-sep">·</span>
          <button
            type="button"
            class="linkish"
            aria-pressed={props.connectedOnly}
            onClick={props.onToggleConnectedOnly}
          >
            Connected only
          </button>
        </div>
      </div>
      {props.refreshError !== null && <div class="banner error">{props.refreshError}</div>}
      {props.refreshError !== null && props.bannerApiUrl !== undefined && (
        <FailureHint
          key={`${props.bannerApiUrl} ${props.refreshError}`}
          text={props.refreshError}
          apiUrl={props.bannerApiUrl}
        />
      )}
      {props.refreshError !== null && props.onSignInAgain && (
        // Beside the banner, not in it: the banner holds the failure's text alone.
        <div class="sign-in-again">
          <button type="button" onClick={props.onSignInAgain}>
            Sign in again
          </button>
        </div>
      )}
      {props.listFrom && <KeptListLine savedAt={props.listFrom} />}
      <main ref={list} class="list">
        <NoticeSlotContext.Provider value={noticeSlot}>
          <ListContent
            sections={props.sections}
            emptyText={emptyListText(props.sections, props.searchText !== "" || props.connectedOnly)}
            collapsedIds={props.collapsedIds}
            favorites={props.favorites}
            onToggleCollapsed={props.onToggleCollapsed}
            onToggleFavorite={props.onToggleFavorite}
            onExitTop={focusSearch}
          />
        </NoticeSlotContext.Provider>
      </main>
      {/* A failed peer action's notice, in a region of its own below the list. */}
      <div ref={noticeSlot} class="notice-slot" />
      {exporter.element}
    </div>
  );
}

/**
 * Null while there are sections, so that typing into the search does not
 * change it. `filtered`: a search or "Connected only" hides peers.
 */
function emptyListText(sections: Section[], filtered: boolean): string | null {
  if (sections.length > 0) return null;
  return filtered ? "No matches." : "No clients found.";
}

interface ListContentProps {
  sections: Section[];
  /** What the list says instead of sections; null while there are sections. */
  emptyText: string | null;
  collapsedIds: string[];
  favorites: Set<string>;
  onToggleCollapsed(sectionId: string): void;
  onToggleFavorite(peerId: string): void;
  onExitTop(): void;
}

/**
 * The peer list, or the text for an empty one. Drawn again only when one of
 * its inputs changes: a list may hold thousands of rows, while the top bar
 * changes twice with every refresh.
 */
const ListContent = memo(function ListContent(props: ListContentProps) {
  if (props.emptyText !== null) return <div class="centered muted">{props.emptyText}</div>;
  return (
    <SectionList
      sections={props.sections}
      collapsed={props.collapsedIds}
      favorites={props.favorites}
      onToggleCollapsed={props.onToggleCollapsed}
      onToggleFavorite={props.onToggleFavorite}
      onExitTop={props.onExitTop}
    />
  );
});
