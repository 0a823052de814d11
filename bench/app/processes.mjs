// The processes of a program under measurement, read from /proc: its tree,
// CPU time and memory, and ending it.
import { existsSync, mkdirSync, readdirSync, readFileSync, rmdirSync } from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

export const clockTicksPerSecond = 100;

/** pid → { ppid, comm, cpuTicks } for every process. */
export function processTable() {
  const table = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const close = stat.lastIndexOf(")");
      const comm = stat.slice(stat.indexOf("(") + 1, close);
      // Fields after the name start with the state (field 3); utime and stime are fields 14 and 15.
      const fields = stat.slice(close + 2).split(" ");
      table.set(Number(entry), { ppid: Number(fields[1]), comm, cpuTicks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // gone meanwhile
    }
  }
  return table;
}

/**
 * A control group of its own for a program's processes, where this machine
 * lets the benchmark make one (as root): its CPU time counts in ns every
 * thread that ran in it, also those ended before the reading, where the
 * ticks of /proc are 10 ms apart. Null where no group can be made.
 */
export function cpuAccountingGroup(name) {
  const unified = existsSync("/sys/fs/cgroup/cgroup.controllers");
  const root = unified ? "/sys/fs/cgroup" : "/sys/fs/cgroup/cpuacct";
  const dir = path.join(root, `velmora-bench-${name}-${process.pid}`);
  try {
    mkdirSync(dir);
  } catch {
    return null;
  }
  const usageNs = unified
    ? () => Number(/^usage_usec (\d+)$/m.exec(readFileSync(path.join(dir, "cpu.stat"), "utf8"))[1]) * 1000
    : () => Number(readFileSync(path.join(dir, "cpuacct.usage"), "utf8"));
  return {
    /** The command line that starts `argv` in the group, as the same process. */
    argv: (argv) => ["/bin/sh", "-c", 'echo $$ > "$0/cgroup.procs" && exec "$@"', dir, ...argv],
    usageNs,
    /** Once its processes have ended. */
    remove() {
      try {
        rmdirSync(dir);
      } catch {
        // a process still ending; the group is empty and harmless
      }
    },
  };
}

/** The process and all of its descendants (the WebKit processes of an app). */
export function processTree(pid) {
  const table = processTable();
  const tree = [pid];
  for (let i = 0; i < tree.length; i++) {
    for (const [child, info] of table) if (info.ppid === tree[i]) tree.push(child);
  }
  return tree.filter((p) => table.has(p));
}

/**
 * Memory of the processes in kB: PSS, and its part outside mapped files
 * (anonymous and shared memory). The library code counted in PSS shrinks
 * whenever other programs on the machine map the same libraries, so the
 * second figure is the steadier one on a shared machine.
 */
export function memoryKb(pids) {
  const total = { pss: 0, data: 0 };
  for (const pid of pids) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, "m").exec(rollup)[1]);
      total.pss += field("Pss");
      total.data += field("Pss_Anon") + field("Pss_Shmem");
    } catch {
      // gone meanwhile
    }
  }
  return total;
}

/** "name MB" of each process of the tree, PSS, to tell which one grows. */
export function memoryByProcess(pid) {
  const table = processTable();
  return processTree(pid)
    .map((p) => `${table.get(p)?.comm ?? p} ${(memoryKb([p]).pss / 1024).toFixed(0)}`)
    .join(", ");
}

/** Memory of the tree in MB: the median of five readings a second apart. */
export async function treeMemoryMb(pid) {
  const readings = [];
  for (let i = 0; i < 5; i++) {
    if (i) await sleep(1000);
    readings.push(memoryKb(processTree(pid)));
  }
  return { pss: median(readings.map((r) => r.pss)) / 1024, data: median(readings.map((r) => r.data)) / 1024 };
}

export function treeCpuTicks(pids) {
  const table = processTable();
  return pids.reduce((sum, pid) => sum + (table.get(pid)?.cpuTicks ?? 0), 0);
}

/** pid → { comm, cpuTicks } of the given processes. */
export function cpuTicksByProcess(pids) {
  const table = processTable();
  return new Map(pids.filter((pid) => table.has(pid)).map((pid) => [pid, table.get(pid)]));
}

export function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

/** Ends the process and its descendants, by their ids, and waits until they are gone. */
export async function stopTree(pid) {
  const tree = processTree(pid);
  for (const p of tree) {
    try {
      process.kill(p, "SIGTERM");
    } catch {
      // already gone
    }
  }
  for (let i = 0; i < 100 && tree.some(alive); i++) await sleep(50);
  for (const p of tree.filter(alive)) process.kill(p, "SIGKILL");
  await sleep(300);
}

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}
