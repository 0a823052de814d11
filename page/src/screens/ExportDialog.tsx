// "Export…": a small dialog that chooses the form and where it goes.

import { useId, useState } from "preact/hooks";
import type { ExportForm } from "../model/export/forms";
import { FORM_LABELS } from "../model/export/exportNames";
import { Overlay } from "./Overlay";

export type ExportDestination = "file" | "clipboard";

export interface ExportChoice {
  form: ExportForm;
  where: ExportDestination;
}

export interface ExportDialogProps {
  /** How many peers are shown, for the heading. */
  shownCount: number;
  /** The choice made, or null when cancelled. */
  onDone(choice: ExportChoice | null): void;
}

const DESTINATIONS: readonly { where: ExportDestination; label: string }[] = [
  { where: "file", label: "A file…" },
  { where: "clipboard", label: "The clipboard" },
];

/** One group of radio buttons. */
function Choices<T extends string>(props: {
  legend: string;
  name: string;
  options: readonly { value: T; label: string }[];
  chosen: T;
  onChoose(value: T): void;
}) {
  return (
    <fieldset>
      <legend>{props.legend}</legend>
      {props.options.map(({ value, label }) => (
        <label key={value}>
          <input
            type="radio"
            name={props.name}
            value={value}
            checked={props.chosen === value}
            onChange={() => props.onChoose(value)}
          />
          {label}
        </label>
      ))}
    </fieldset>
  );
}

export function ExportDialog({ shownCount, onDone }: ExportDialogProps) {
  const [form, setForm] = useState<ExportForm>("csv");
  const [where, setWhere] = useState<ExportDestination>("file");
  const formId = useId();
  const peers = `${shownCount.toLocaleString("en")} ${shownCount === 1 ? "peer" : "peers"}`;

  return (
    <Overlay
      title={`Export the ${peers} shown`}
      class="export-dialog"
      onClose={() => onDone(null)}
      actions={
        <>
          <button type="button" onClick={() => onDone(null)}>
            Cancel
          </button>
          <button type="submit" form={formId}>
            Export
          </button>
        </>
      }
    >
      <form
        id={formId}
        onSubmit={(event) => {
          event.preventDefault();
          onDone({ form, where });
        }}
      >
        <Choices
          legend="Form"
          name="export-form"
          options={FORM_LABELS.map(({ form: value, label }) => ({ value, label }))}
          chosen={form}
          onChoose={(value: ExportForm) => setForm(value)}
        />
        <Choices
          legend="To"
          name="export-where"
          options={DESTINATIONS.map(({ where: value, label }) => ({ value, label }))}
          chosen={where}
          onChoose={(value: ExportDestination) => setWhere(value)}
        />
      </form>
    </Overlay>
  );
}
