import { cleanup, render, screen } from "@testing-library/preact";
import { afterEach, describe, expect, it } from "vitest";
import { accountMenu } from "../testing/accountMenu";
import { TopBar } from "./TopBar";

afterEach(cleanup);

describe("TopBar buttons", () => {
  it.each([
    { refreshing: false, text: "↻", disabled: false },
    { refreshing: true, text: "…", disabled: true },
  ])("are named by what they do, their texts and tooltips as shown (refreshing $refreshing)", (state) => {
    render(
      <TopBar
        serverName="mesh.example.com"
        accountMenu={accountMenu()}
        connectedCount={1}
        peerCount={2}
        lastRefreshedAt={null}
        refreshing={state.refreshing}
        onRefresh={() => {}}
        onSignOut={() => {}}
      />,
    );
    const refresh = screen.getByRole("button", { name: "Refresh" }) as HTMLButtonElement;
    expect([refresh.textContent, refresh.title, refresh.disabled]).toEqual([state.text, "Refresh", state.disabled]);
    const signOut = screen.getByRole("button", { name: "Sign out" }) as HTMLButtonElement;
    expect([signOut.textContent, signOut.title, signOut.disabled]).toEqual(["Out", "Sign out", false]);
  });
});
