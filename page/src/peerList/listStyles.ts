// The peer list's classes; their rules are in list.css. The focus ring is
// in styles.css with the page's other rings.

import { ROW_COPY_CLASS, ROW_STAR_CLASS } from "./listMarkup";
import "./list.css";

/** The list, and each section's block, header and body. */
export const sectionClasses = {
  list: "peer-list",
  block: "section-block",
  favoritesHeader: "section-header favorites",
  otherHeader: "section-header",
  accountHeader: "section-header account",
  marker: "section-marker",
  title: "section-title",
  badge: "section-badge",
  body: "section-body",
  empty: "section-empty",
  accountLine: "section-empty account-line",
  accountFailure: "section-empty account-line failing",
};

/** A peer row and its parts. */
export const rowClasses = {
  starOn: `${ROW_STAR_CLASS} starred`,
  starOff: ROW_STAR_CLASS,
  dotConnected: "peer-dot connected",
  dotDisconnected: "peer-dot",
  nameLine: "peer-name",
  nameLineWatched: "peer-name watched",
  nameText: "peer-name-text",
  watchedMark: "peer-watched",
  detailLine: "peer-detail",
  copy: ROW_COPY_CLASS,
  copyCopied: `${ROW_COPY_CLASS} copied`,
};
