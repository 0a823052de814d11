import { useRef } from "preact/hooks";
import { SectionList } from "./components/SectionList";
import { useScreenShortcuts } from "./keyboardScreen";
import { TopBar, type TopBarProps } from "./TopBar";
import type { Section } from "./types";

export interface MainScreenProps extends TopBarProps {
  searchText: string;
  onSearchInput(value: string): void;
  onExpandAll(): void;
  onCollapseAll(): void;
  refreshError: string | null;
  sections: Section[];
  collapsedIds: string[];
  favorites: Set<string>;
  onToggleCollapsed(sectionId: string): void;
  onToggleFavorite(peerId: string): void;
}

/** Top bar, search and fold buttons, the refresh banner and the scrolling list. */
export function MainScreen(props: MainScreenProps) {
  const searchField = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLElement>(null);
  useScreenShortcuts({ ...props, searchField, list });

  return (
    <div class="shell">
      <TopBar {...props} />
      <div class="toolbar">
        <input
          ref={searchField}
          class="search"
          type="search"
          placeholder="Search…"
          value={props.searchText}
          onInput={(event) => props.onSearchInput(event.currentTarget.value)}
        />
        <div class="fold-actions">
          <button type="button" class="linkish" onClick={props.onExpandAll}>
            Expand all
          </button>
          <span class="fold-sep">·</span>
          <button type="button" class="linkish" onClick={props.onCollapseAll}>
            Collapse all
          </button>
        </div>
      </div>
      {props.refreshError !== null && <div class="banner error">{props.refreshError}</div>}
      <main ref={list} class="list">
        {props.sections.length === 0 ? (
          <div class="centered muted">{props.searchText !== "" ? "No matches." : "No clients found."}</div>
        ) : (
          <SectionList
            sections={props.sections}
            collapsed={props.collapsedIds}
            favorites={props.favorites}
            onToggleCollapsed={props.onToggleCollapsed}
            onToggleFavorite={props.onToggleFavorite}
            onExitTop={() => searchField.current?.focus()}
          />
        )}
      </main>
    </div>
  );
}
