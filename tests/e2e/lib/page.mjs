// Page-level actions on the real application's page, through WebDriver.

/** Types `text` into the field matched by `selector` as a user's input would arrive. */
export function fill(app, selector, text) {
  return app.execute(
    `const field = document.querySelector(arguments[0]);
     const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
     setter.call(field, arguments[1]);
     field.dispatchEvent(new Event('input', { bubbles: true }));
     return null;`,
    selector,
    text,
  );
}

export function click(app, selector) {
  return app.execute(
    `const element = document.querySelector(arguments[0]);
     if (!element) throw new Error('nothing matches ' + arguments[0]);
     element.click();
     return null;`,
    selector,
  );
}

export function text(app, selector) {
  return app.execute(`const e = document.querySelector(arguments[0]); return e ? e.textContent : null;`, selector);
}

/** Section titles with their badges, and each row's name, top to bottom. */
export function listContents(app) {
  return app.execute(`
    const list = document.querySelector('main.list');
    if (!list) return null;
    return [...list.querySelectorAll('button[aria-expanded]')].map((header) => {
      const spans = header.querySelectorAll('span');
      const body = header.nextElementSibling;
      const rows = body ? [...body.querySelectorAll('button[title="Favorite"], button[title="Unfavorite"]')]
        .map((star) => star.parentElement.children[2].children[0].textContent) : [];
      return { title: spans[1].textContent, badge: spans[2].textContent, expanded: header.getAttribute('aria-expanded') === 'true', rows };
    });`);
}

export async function signIn(app, url, token) {
  await app.waitFor("return !!document.querySelector('form.auth-form')");
  await fill(app, "form.auth-form input[type=text], form.auth-form input:not([type])", url);
  await fill(app, "form.auth-form input[type=password]", token);
  await click(app, "form.auth-form button[type=submit]");
}

/** Resolves once the page has painted what it holds now (for screenshots). */
export async function painted(app) {
  await app.evaluate("await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));");
  await new Promise((resolve) => setTimeout(resolve, 300));
}
