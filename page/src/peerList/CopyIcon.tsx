export interface CopyIconProps {
  /** Show the check mark instead of the copy symbol. */
  ok: boolean;
}

/** The copy button's icon, drawn in the button's text colour. */
export function CopyIcon({ ok }: CopyIconProps) {
  return (
    <svg width="14" height="14" viewBox="0 0 24 24" fill="none" stroke="currentColor" aria-hidden="true">
      {ok ? (
        <path d="M5 13l4 4L19 7" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round" />
      ) : (
        <>
          <rect x="9" y="9" width="11" height="11" rx="2" stroke-width="1.8" />
          <path
            d="M5 15H4a2 2 0 0 1-2-2V4a2 2 0 0 1 2-2h9a2 2 0 0 1 2 2v1"
            stroke-width="1.8"
            stroke-linecap="round"
            stroke-linejoin="round"
          />
        </>
      )}
    </svg>
  );
}
