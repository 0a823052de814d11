import { describe, expect, it } from "vitest";
import { HEALTHY, type TrayHealth } from "../model/refreshHealth";
import { createTrayHealthSync } from "./trayHealth";

const rejected: TrayHealth = { health: "rejected", since: "" };
const unreachable = (since: string): TrayHealth => ({ health: "unreachable", since });

/** A native side that takes each health only when the test says so. */
function slowTray() {
  const sent: TrayHealth[] = [];
  const pending: (() => void)[] = [];
  const send = (health: TrayHealth) => {
    sent.push(health);
    return new Promise<unknown>((resolve) => pending.push(() => resolve(null)));
  };
  const takeOne = async () => {
    pending.shift()?.();
    await Promise.resolve();
    await Promise.resolve();
  };
  return { sent, send, takeOne };
}

describe("the tray's health sync", () => {
  it("sends nothing while healthy: the tray starts so", () => {
    const tray = slowTray();
    createTrayHealthSync(tray.send).show(HEALTHY);
    expect(tray.sent).toEqual([]);
  });

  it("sends each change once, and of those waiting only the latest", async () => {
    const tray = slowTray();
    const sync = createTrayHealthSync(tray.send);
    sync.show(rejected);
    sync.show(unreachable("10:42"));
    sync.show(unreachable("10:43"));
    expect(tray.sent).toEqual([rejected]);
    await tray.takeOne();
    expect(tray.sent).toEqual([rejected, unreachable("10:43")]);
    await tray.takeOne();
    sync.show(unreachable("10:43"));
    expect(tray.sent).toHaveLength(2);
    sync.show(HEALTHY);
    expect(tray.sent).toEqual([rejected, unreachable("10:43"), HEALTHY]);
  });

  it("goes on after a call that failed", async () => {
    const sent: TrayHealth[] = [];
    const sync = createTrayHealthSync((health) => {
      sent.push(health);
      return Promise.reject(new Error("command update_tray_health: no"));
    });
    sync.show(rejected);
    await Promise.resolve();
    await Promise.resolve();
    sync.show(HEALTHY);
    expect(sent).toEqual([rejected, HEALTHY]);
  });
});
