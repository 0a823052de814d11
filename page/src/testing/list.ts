// The drawn peer list, as its tests find and set it up.

import { screen } from "@testing-library/preact";
import type { SectionListProps } from "../peerList/SectionList";

/** The list's inputs: no sections unless given, nothing collapsed or starred, callbacks that do nothing. */
export function listProps(overrides: Partial<SectionListProps> = {}): SectionListProps {
  return {
    sections: [],
    collapsed: [],
    favorites: new Set(),
    onToggleCollapsed: () => {},
    onToggleFavorite: () => {},
    ...overrides,
  };
}

/** The header button of the section with the given title. */
export function sectionHeader(title: string): HTMLElement {
  return screen.getByText(title).closest("button")!;
}

/** The drawn row of the peer named `name` (the first, when it stands in several sections). */
export function rowNamed(name: string, within: ParentNode = document): HTMLElement {
  const rows = [...within.querySelectorAll<HTMLElement>(".peer-row")];
  const found = rows.find((row) => row.querySelector(".peer-text > div")?.textContent === name);
  if (!found) throw new Error(`no row named ${name}`);
  return found;
}

/** A CSS value as the DOM gives it back, e.g. "#ffffff" as "rgb(255, 255, 255)". */
export function cssValue(property: string, value: string): string {
  const probe = document.createElement("div");
  probe.style.setProperty(property, value);
  return probe.style.getPropertyValue(property);
}
