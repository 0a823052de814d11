// When two API URLs name the same account's server: the texts as the native
// side sends them (white space and trailing "/" dropped), with the host's
// letter case left out. Nothing else is made equal: the path, the port and
// the scheme stay as typed, since the server may tell them apart.

const EDGE_WHITE_SPACE = /^\p{White_Space}+|\p{White_Space}+$/gu;

/** The API URL as the native side uses it: Unicode white space trimmed, every trailing "/" removed. */
export function baseUrl(apiUrl: string): string {
  return apiUrl.replace(EDGE_WHITE_SPACE, "").replace(/\/+$/, "");
}

/**
 * The text two API URLs share when they reach the same server: the base URL
 * with its host in lower case. A text that does not parse as a URL is its
 * base URL as it is.
 */
function accountUrlKey(apiUrl: string): string {
  const base = baseUrl(apiUrl);
  // A bare host name as typed into the form is meant as an HTTPS address.
  const schemeEnd = base.indexOf("://");
  try {
    new URL(schemeEnd === -1 ? `https://${base}` : base);
  } catch {
    return base;
  }
  const authorityStart = schemeEnd === -1 ? 0 : schemeEnd + 3;
  const rest = base.slice(authorityStart);
  const authority = rest.slice(0, rest.search(/[/?#\\]|$/));
  // User information keeps its case; the port is digits.
  const hostStart = authority.lastIndexOf("@") + 1;
  return (
    base.slice(0, authorityStart) +
    authority.slice(0, hostStart) +
    authority.slice(hostStart).toLowerCase() +
    rest.slice(authority.length)
  );
}

/** Whether two API URLs differ only in spelling: white space, trailing "/" or the host's letter case. */
export function sameAccountUrl(a: string, b: string): boolean {
  return accountUrlKey(a) === accountUrlKey(b);
}
