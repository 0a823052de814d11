// The accounts as the tray's quick menu lists them: radio items after the
// favourites, from two accounts on.

import { oneLine } from "./displayName";

/** The tray lists at most this many accounts, in menu order. */
export const TRAY_ACCOUNTS_MAX = 20;

export interface TrayAccount {
  id: string;
  /** Cleaned and cut as the favourites' names are. */
  name: string;
  active: boolean;
}

/** The accounts with their shown names; none with fewer than two accounts. */
export function trayAccounts(
  accounts: readonly { id: string }[],
  names: readonly string[],
  activeId: string | null,
): TrayAccount[] {
  if (accounts.length < 2) return [];
  return accounts
    .slice(0, TRAY_ACCOUNTS_MAX)
    .map((account, i) => ({ id: account.id, name: oneLine(names[i]), active: account.id === activeId }));
}

/** Whether two lists show the same radio items. */
export function sameTrayAccounts(a: readonly TrayAccount[], b: readonly TrayAccount[]): boolean {
  return (
    a.length === b.length &&
    a.every((account, i) => {
      const other = b[i];
      return account.id === other.id && account.name === other.name && account.active === other.active;
    })
  );
}
