// The account menu's inputs for the tests of the screens around it.

import { vi } from "vitest";
import type { AccountMenuModel } from "../screens/AccountMenu";

/** One account, "mesh.example.com", active; every callback a mock. */
export function accountMenu(overrides: Partial<AccountMenuModel> = {}): AccountMenuModel {
  return {
    accounts: [{ id: "1", name: "mesh.example.com", active: true, unreachableSince: null }],
    allView: false,
    onSwitch: vi.fn(),
    onShowAll: vi.fn(),
    onAdd: vi.fn(),
    onRename: vi.fn(),
    currentName: null,
    appearance: "dark",
    onAppearance: vi.fn(),
    ...overrides,
  };
}
