import { type AccountMenuModel, AccountTitle } from "./AccountMenu";

export interface TopBarProps {
  /** The title: the server's name, or from two accounts on the account's. */
  serverName: string;
  accountMenu: AccountMenuModel;
  connectedCount: number;
  peerCount: number;
  /** When the last successful refresh ended; null before the first one. */
  lastRefreshedAt: Date | null;
  refreshing: boolean;
  onRefresh(): void;
  onSignOut(): void;
}

// The locale decides the order, separators and 12/24-hour clock.
const TIME_OF_DAY: Intl.DateTimeFormatOptions = { hour: "numeric", minute: "2-digit", second: "2-digit" };

/** "3/12 connected · 14:05:09", the time only once a refresh has succeeded. */
export function statusLine(connectedCount: number, peerCount: number, lastRefreshedAt: Date | null): string {
  const counts = `${connectedCount}/${peerCount} connected`;
  return lastRefreshedAt ? `${counts} · ${lastRefreshedAt.toLocaleTimeString(undefined, TIME_OF_DAY)}` : counts;
}

/** Server name (the account menu's button) and counts on the left, refresh and sign-out on the right. */
export function TopBar(props: TopBarProps) {
  return (
    <header class="topbar">
      <div class="topbar-brand">
        <div class="brand-mark small" />
        <div>
          <AccountTitle title={props.serverName} menu={props.accountMenu} />
          <div class="app-sub">{statusLine(props.connectedCount, props.peerCount, props.lastRefreshedAt)}</div>
        </div>
      </div>
      <div class="topbar-actions">
        {/* The names say what the short texts only hint at. */}
        <button
          type="button"
          class="ghost"
          title="Refresh"
          aria-label="Refresh"
          disabled={props.refreshing}
          onClick={props.onRefresh}
        >
          {props.refreshing ? "…" : "↻"}
        </button>
        <button type="button" class="ghost" title="Sign out" aria-label="Sign out" onClick={props.onSignOut}>
          Out
        </button>
      </div>
    </header>
  );
}
