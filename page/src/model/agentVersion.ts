// Agent versions as the peers report them: "0.30.2", "v0.28", compared by
// their dotted numeric parts.

/**
 * The numeric parts of a version ("v0.30.2" gives [0, 30, 2]); null for no
 * version, and for one that is not plain dotted numbers, a pre-release or
 * build suffix included ("0.30.0-rc1", "0.30.0+dev"): those order nowhere.
 */
export function parseAgentVersion(text: string | null): number[] | null {
  if (text === null) return null;
  const bare = text.startsWith("v") ? text.slice(1) : text;
  if (!/^\d+(\.\d+)*$/.test(bare)) return null;
  const parts = bare.split(".").map(Number);
  return parts.every(Number.isSafeInteger) ? parts : null;
}

/** Negative, zero or positive as `a` is older than, equal to or newer than `b`; missing parts count as 0. */
export function compareAgentVersions(a: readonly number[], b: readonly number[]): number {
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    const difference = (a[i] ?? 0) - (b[i] ?? 0);
    if (difference !== 0) return Math.sign(difference);
  }
  return 0;
}
