import { useEffect, useState } from "preact/hooks";
import { type ConnectionProblem, hintFor } from "../model/failureHint";
import { isNoResponse } from "../model/failureKind";
import { connectionProblem } from "../native/commands";

/**
 * The muted line under a failure's text (the banner, the sign-in form's
 * error) that says what it means. `apiUrl` is taken as it is when the text
 * first shows: the failure came from that URL, whatever the field holds
 * later. Give a new `key` for each new failure.
 */
export function FailureHint({ text, apiUrl }: { text: string; apiUrl: string }) {
  const [failedUrl] = useState(apiUrl);
  const [problem, setProblem] = useState<ConnectionProblem | undefined>(undefined);
  useEffect(() => {
    // Only this text leaves the reason unsaid; the native side connects once to find it.
    if (!isNoResponse(text)) return;
    let shown = true;
    connectionProblem(failedUrl).then(
      (answer) => shown && setProblem(answer),
      () => undefined,
    );
    return () => {
      shown = false;
    };
  }, [text, failedUrl]);
  const hint = hintFor(text, failedUrl, problem);
  return hint === null ? null : <div class="failure-hint">{hint}</div>;
}
