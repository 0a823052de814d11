// Signing in: the first account, a further one ("Add account…") and the
// account shown again with a new token ("Sign in again"). All three test the
// credentials first, refuse those of an account already signed in and show
// the same form.

import type { JSX } from "preact";
import { useRef, useState } from "preact/hooks";
import type { Account } from "../model/accounts";
import { sameAccountUrl } from "../model/accountUrl";
import type { Credentials } from "../model/types";
import { errorText } from "../native/bridge";
import { testConnection } from "../native/commands";
import type { LoadedAccount } from "../native/accountSettings";
import type { Settings } from "../native/settings";
import type { useAccounts } from "./accounts";
import { EMPTY_SIGN_IN_FORM, type SignInForm, useRecordState } from "./appState";

/** The error of a sign-in with the URL and token of an account already signed in. */
export const ALREADY_SIGNED_IN = "You are already signed in to this account.";

/** The error of a "Sign in again" whose URL was changed: the account stays at its own. */
export function sameUrlNeeded(apiUrl: string): string {
  return `Signing in again keeps the account's URL, ${apiUrl}. To use another server, add an account.`;
}

/** The heading of the form of "Add account…". */
export const ADD_ACCOUNT_HEADING = "Add an account";

/** The heading of the form of "Sign in again", after the account's shown name. */
export function signInAgainHeading(name: string): string {
  return `Sign in again to ${name}`;
}

/** What a new account starts from: for the first after a sign-out of the last, what that one left. */
export interface SignInStart {
  lastRefreshedAt: Date | null;
  collapsedIds: string[];
}

const FRESH_START: SignInStart = { lastRefreshedAt: null, collapsedIds: [] };

export interface SignInOptions {
  settings: Settings;
  accounts: ReturnType<typeof useAccounts>;
  /** A new account was stored: it gets its lists and feed and becomes the one shown. */
  onAdded(added: LoadedAccount, start: SignInStart): void;
}

type FormUpdate = (change: Partial<SignInForm>) => void;
type SubmitEvent = JSX.TargetedEvent<HTMLFormElement, Event>;

/** A sign-in form to show: its fields, and what typing, sending and "Cancel" do. */
export interface ShownSignInForm {
  fields: SignInForm;
  update: FormUpdate;
  submit(event: SubmitEvent): void;
  /** Back to the list; absent for the first sign-in, which has no list to go back to. */
  cancel?: () => void;
  /** What the form is for, over the accounts signed in; absent for the first sign-in. */
  heading?: string;
}

function trimmed(fields: SignInForm): Credentials {
  return { apiUrl: fields.apiUrl.trim(), token: fields.token.trim() };
}

/** Whether an account holds the token at the candidate's URL, however that URL is spelt. */
function signedInWith(accounts: readonly Account[], candidate: Credentials): boolean {
  return accounts.some((other) => other.token === candidate.token && sameAccountUrl(other.apiUrl, candidate.apiUrl));
}

/**
 * The sign-in forms and their flows. The first sign-in has a form of its
 * own, whose URL outlasts a sign-out; "Add account…" and "Sign in again"
 * share one over the accounts signed in. `form` gives the form to show, if
 * any.
 */
export function useSignIn({ settings, accounts, onAdded }: SignInOptions) {
  const [form, updateForm] = useRecordState(EMPTY_SIGN_IN_FORM);
  const [addForm, updateAddForm] = useRecordState(EMPTY_SIGN_IN_FORM);
  const [adding, setAdding] = useState(false);
  // The account whose token the server rejects, while "Sign in again" is shown.
  const [renewing, setRenewing] = useState<Account | null>(null);
  // What a sign-out of the last account leaves for the next sign-in.
  const carried = useRef<SignInStart>(FRESH_START);

  /** Runs one attempt with the form's trimmed fields; its failure shows in the form. */
  const attempt = async <T>(
    event: SubmitEvent,
    fields: SignInForm,
    update: FormUpdate,
    work: (candidate: Credentials) => Promise<T>,
  ): Promise<T | null> => {
    event.preventDefault();
    update({ signingIn: true, error: null });
    let result: T | null = null;
    try {
      result = await work(trimmed(fields));
    } catch (failure) {
      update({ error: errorText(failure) });
    }
    update({ signingIn: false });
    return result;
  };

  const connect = (event: SubmitEvent, fields: SignInForm, update: FormUpdate) =>
    attempt(event, fields, update, async (candidate) => {
      if (signedInWith(accounts.current().accounts, candidate)) throw new Error(ALREADY_SIGNED_IN);
      await testConnection(candidate);
      const added = await settings.addAccount(candidate);
      const first = accounts.current().accounts.length === 0;
      onAdded(added, first ? carried.current : FRESH_START);
      return true;
    });

  /**
   * Signs the account in again with the form's token, without signing out:
   * the token is tested first and only then replaces the stored one. The
   * account keeps its id, name and lists, and refreshes at once.
   */
  const renew = async (event: SubmitEvent, account: Account) => {
    const renewed = await attempt(event, addForm, updateAddForm, async (candidate) => {
      if (candidate.apiUrl !== account.apiUrl) throw new Error(sameUrlNeeded(account.apiUrl));
      const others = accounts.current().accounts.filter((other) => other.id !== account.id);
      if (signedInWith(others, candidate)) throw new Error(ALREADY_SIGNED_IN);
      await testConnection(candidate);
      return settings.replaceToken(account, candidate.token);
    });
    if (renewed && accounts.isLive(account)) {
      // The new record replaces the old one: its timer starts anew with a refresh at once.
      accounts.replace(account, renewed);
      setRenewing(null);
    }
  };

  return {
    /** Changes the first sign-in's form: filled from the stored account at start, or why none could be read. */
    fill: updateForm,
    /** "Add account…": an empty form over the accounts signed in. */
    startAdd() {
      updateAddForm(EMPTY_SIGN_IN_FORM);
      setAdding(true);
    },
    /** "Sign in again": the form with the account's URL, for a new token. */
    startRenew(account: Account) {
      updateAddForm({ ...EMPTY_SIGN_IN_FORM, apiUrl: account.apiUrl });
      setAdding(false);
      setRenewing(account);
    },
    /** Leaves "Add account…" or "Sign in again" for the list. */
    close() {
      setAdding(false);
      setRenewing(null);
    },
    /**
     * The last account was signed out: the form comes back with its URL and
     * without the token, and the next sign-in keeps the time of the last
     * refresh and the collapsed sections.
     */
    signedOut(left: { lastRefreshedAt: Date | null; collapsedIds: string[] }) {
      carried.current = {
        lastRefreshedAt: left.lastRefreshedAt ?? carried.current.lastRefreshedAt,
        collapsedIds: left.collapsedIds,
      };
      updateForm({ token: "" });
    },
    /**
     * The form to show instead of the list, if any; `signedIn`: an account
     * is shown. `shownName` names an account as the account menu does.
     */
    form(signedIn: boolean, shownName: (account: Account) => string): ShownSignInForm | null {
      if (!signedIn) {
        return { fields: form, update: updateForm, submit: (event) => void connect(event, form, updateForm) };
      }
      if (renewing) {
        return {
          fields: addForm,
          update: updateAddForm,
          submit: (event) => void renew(event, renewing),
          cancel: () => setRenewing(null),
          heading: signInAgainHeading(shownName(renewing)),
        };
      }
      if (adding) {
        return {
          fields: addForm,
          update: updateAddForm,
          submit: (event) => void connect(event, addForm, updateAddForm).then((added) => added && setAdding(false)),
          cancel: () => setAdding(false),
          heading: ADD_ACCOUNT_HEADING,
        };
      }
      return null;
    },
  };
}
