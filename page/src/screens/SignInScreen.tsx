import type { JSX } from "preact";
import { HOSTED_API_HOST, TOKEN_PREFIX } from "../model/serverName";
import { PRODUCT_NAME } from "../native/identity";
import type { SignInForm } from "../state/appState";
import { FailureHint } from "./FailureHint";

export interface SignInScreenProps extends SignInForm {
  onApiUrlInput(value: string): void;
  onTokenInput(value: string): void;
  onSubmit(event: JSX.TargetedEvent<HTMLFormElement, Event>): void;
  /** Given while adding an account: the form offers "Cancel", back to the account shown. */
  onCancel?(): void;
}

/** The sign-in card: URL and token fields, the error box and the connect button. */
export function SignInScreen(props: SignInScreenProps) {
  return (
    <div class="shell auth-shell">
      <div class="auth-card">
        <div class="brand">
          <div class="brand-mark" />
          <h1>{PRODUCT_NAME}</h1>
        </div>
        <p class="auth-copy">Sign in with your management API URL and a personal access token.</p>
        <form class="auth-form" onSubmit={props.onSubmit}>
          <label>
            Management API URL
            <input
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
