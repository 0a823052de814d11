import { statusLine } from "../model/statusLine";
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
  /** In the "All accounts" view: the name of the account that "Sign out" leaves. */
  signOutOf?: string | null;
}

/** Server name (the account menu's button) and counts on the left, refresh and sign-out on the right. */
export function TopBar(props: TopBarProps) {
  const signOutLabel = props.signOutOf ? `Sign out of ${props.signOutOf}` : "Sign out";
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
        <button type="button" class="ghost" title={signOutLabel} aria-label={signOutLabel} onClick={props.onSignOut}>
          Out
        </button>
      </div>
    </header>
  );
}
