/** Host of the hosted service's public management API. */
export const HOSTED_API_HOST = "api.velmora.io";

/** Prefix of every personal access token the service issues. */
export const TOKEN_PREFIX = "vmp_";

/** The service's own name, for a server whose name is not known. */
export const GENERIC_SERVER_NAME = "Velmora";
const HOSTED_NAME = "Velmora Cloud";

/**
 * The name shown for a management API URL: its bare host name (no port, no
 * user information; IPv6 keeps its brackets), "Velmora Cloud" for the hosted
 * service and "Velmora" when the text holds no usable host.
 */
export function serverDisplayName(apiUrl: string): string {
  // A bare host name as typed into the form is meant as an HTTPS address.
  const text = apiUrl.includes("://") ? apiUrl : `https://${apiUrl}`;
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return GENERIC_SERVER_NAME;
  }
  const host = url.hostname;
  if (host === "") return GENERIC_SERVER_NAME;
  // Special schemes arrive lower-cased already; other schemes keep their case.
  if (host.toLowerCase() === HOSTED_API_HOST) return HOSTED_NAME;
  return host;
}
