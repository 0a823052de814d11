// The file name an export offers and the notice that says what it wrote.

import type { ExportForm, ExportResult, LeftOutReason } from "./forms";

export const FORM_LABELS: readonly { form: ExportForm; label: string }[] = [
  { form: "csv", label: "CSV" },
  { form: "json", label: "JSON" },
  { form: "ssh_config", label: "ssh_config" },
  { form: "hosts", label: "hosts" },
];

const NAME_MAX = 64;

/**
 * The account's name as a part of a file name: letters, digits, "." "_" and
 * "-", every other run of characters (and "..") one "-"; no leading "." or "-", so the
 * file is neither hidden nor read as an option. "peers" where nothing is left.
 */
export function fileNamePart(name: string): string {
  const part = name
    .normalize("NFC")
    .replace(/[^\p{L}\p{N}._-]+/gu, "-")
    .replace(/[.-]{2,}/g, "-")
    .replace(/^[.-]+|[.-]+$/g, "")
    .slice(0, NAME_MAX)
    .replace(/[.-]+$/, "");
  return part === "" ? "peers" : part;
}

function isoDate(date: Date): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/**
 * The name the save dialog offers: the account, the local date and the
 * form's extension. ssh_config offers a file of its own under ~/.ssh, to be
 * included from ~/.ssh/config, never that file itself; it keeps one name, so
 * that the Include line goes on finding it.
 */
export function suggestedFileName(form: ExportForm, accountName: string, date: Date): string {
  const account = fileNamePart(accountName);
  switch (form) {
    case "ssh_config":
      return `~/.ssh/velmora-${account}.conf`;
    case "hosts":
      return `${account}-${isoDate(date)}.hosts`;
    case "csv":
    case "json":
      return `${account}-${isoDate(date)}.${form}`;
  }
}

const count = (n: number) => n.toLocaleString("en");

const WHY: Record<LeftOutReason, (one: boolean) => string> = {
  "not-one-word": (one) =>
    one ? "its name or host is not one plain word" : "their names or hosts are not one plain word",
  "no-address": (one) => (one ? "it has no address for this form" : "they have no address for this form"),
};

/** "Exported 1,234 peers; 3 left out: their names or hosts are not one plain word" */
export function exportNotice(result: Pick<ExportResult, "written" | "leftOut">, where: "file" | "clipboard"): string {
  const peers = `${count(result.written)} ${result.written === 1 ? "peer" : "peers"}`;
  let text = where === "file" ? `Exported ${peers}` : `Exported ${peers} to the clipboard`;
  for (const reason of Object.keys(WHY) as LeftOutReason[]) {
    const n = result.leftOut[reason] ?? 0;
    if (n > 0) text += `; ${count(n)} left out: ${WHY[reason](n === 1)}`;
  }
  return text;
}
