import type { JSX } from "preact";
import { useEffect, useRef } from "preact/hooks";
import { HOSTED_API_HOST, TOKEN_PREFIX } from "../model/serverName";
import { PRODUCT_NAME } from "../native/identity";
import type { SignInForm } from "../state/appState";
import { FailureHint } from "./FailureHint";

export interface SignInScreenProps extends SignInForm {
  onApiUrlInput(value: string): void;
  onTokenInput(value: string): void;
  onSubmit(event: JSX.TargetedEvent<HTMLFormElement, Event>): void;
  /** Given while adding an account: the form offers "Cancel", and Escape does the same. */
  onCancel?(): void;
  /** What the form is for, in a line under the brand's. */
  heading?: string;
}

/** The sign-in card: URL and token fields, the error box and the connect button. */
export function SignInScreen(props: SignInScreenProps) {
  const urlField = useRef<HTMLInputElement>(null);
  useEffect(() => urlField.current?.focus(), []);
  const { onCancel } = props;
  useEffect(() => {
    if (!onCancel) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented || event.isComposing) return;
      event.preventDefault();
      onCancel();
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [onCancel]);
  return (
    <div class="shell auth-shell">
      <div class="auth-card">
        <div class="brand">
          <div class="brand-mark" />
          <h1>{PRODUCT_NAME}</h1>
        </div>
        {props.heading !== undefined && <h2 class="auth-heading">{props.heading}</h2>}
        <p class="auth-copy">Sign in with your management API URL and a personal access token.</p>
        <form class="auth-form" onSubmit={props.onSubmit}>
          <label>
            Management API URL
            <input
              ref={urlField}
              type="text"
              required
              placeholder={`https://${HOSTED_API_HOST}`}
              value={props.apiUrl}
              onInput={(event) => props.onApiUrlInput(event.currentTarget.value)}
            />
          </label>
          <label>
            Access token
            <input
              type="password"
              required
              placeholder={`${TOKEN_PREFIX}…`}
              value={props.token}
              onInput={(event) => props.onTokenInput(event.currentTarget.value)}
            />
          </label>
          {props.error !== null && <div class="error">{props.error}</div>}
          {props.error !== null && <FailureHint key={props.error} text={props.error} apiUrl={props.apiUrl} />}
          <button type="submit" disabled={props.signingIn}>
            {props.signingIn ? "Connecting…" : "Connect"}
          </button>
          {props.onCancel && (
            <button type="button" class="secondary" onClick={props.onCancel}>
              Cancel
            </button>
          )}
        </form>
      </div>
    </div>
  );
}
