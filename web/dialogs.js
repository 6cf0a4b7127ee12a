// Every modal dialog of the page is shown through run(): the report, the
// information boxes and the error box. It moves the focus into the dialog
// and, once the dialog is closed, back to the control that had it, and it
// resolves with the dialog's return value.
//
// A dialog is shown with show() and made modal here: the focus moves into
// it first, and the rest of the page goes inert a frame later, once a
// screen reader has followed the focus. (A dialog opened with showModal()
// takes the focus from a control that has gone inert that moment, and Orca
// with Chromium loses track and says nothing of the dialog.) Closing goes
// the other way round: the dialog stays on screen until the focus is back
// on its opener, or in the dialog that follows it at once (the
// walkthrough's next step), so that a screen reader always has a place to
// be and announces each move once, with the name of where it lands.

const shown = []; // the open dialogs, the newest last
const entries = new Map(); // each open dialog: its opener, its promise's resolve, its closing

// Everything but the newest dialog out of reach.
function shade() {
    const top = shown.at(-1);
    for (const element of document.body.children) element.inert = Boolean(top) && element !== top;
}

// Where the focus goes back to from a dialog that is closing, taken over by
// a dialog opened meanwhile so that it leads back to the same place.
let returning = null;
// Where the next dialog leads back to, if not where the focus is.
let asked = null;
export function returnTo(element) {
    asked = element;
}

// After the next frame, when the accessibility tree has caught up.
export const later = (then) => requestAnimationFrame(() => setTimeout(then));

const usable = (element) => element instanceof HTMLElement && element.isConnected && !element.inert;

// Closes a dialog as its buttons and Escape do. The answer goes out at once,
// and a task later, when whatever runs on the answer has run, the focus
// moves: if that opened another dialog, it is there already; if not, it
// goes back to the opener, straight from the dialog's button. The key or
// click that closed the dialog has been handled by then and goes no
// further: a button acts on the click, which Enter gives on its way down
// and Space on its way up, before this.
export function close(dialog, value = '') {
    const entry = entries.get(dialog);
    if (!entry || entry.closing) return;
    entry.unwire();
    shown.splice(shown.indexOf(dialog), 1);
    returning = entry.opener;
    entry.closing = true;
    setTimeout(() => {
        if (entry.reopened) return;
        if (returning === entry.opener) {
            returning = null;
            shade();
            if (usable(entry.opener)) entry.opener.focus();
        }
        // Gone a frame later, once a screen reader has been told where the
        // focus went: told first that the dialog it was in has gone, Orca
        // puts itself at the top of the page and takes the focus arriving
        // there (the menu button on a phone) for no change.
        later(() => {
            if (entry.reopened) return;
            entries.delete(dialog);
            dialog.close(value);
        });
    });
    dialog.returnValue = value;
    entry.resolve(value);
}

export function run(dialog, focus) {
    return new Promise((resolve) => {
        const opener = returning ?? asked ?? document.activeElement;
        returning = null;
        asked = null;
        // Opened again before it had gone.
        const old = entries.get(dialog);
        if (old) old.reopened = true;
        dialog.returnValue = '';
        const escape = (event) => {
            if (event.key !== 'Escape' || shown.at(-1) !== dialog) return;
            event.preventDefault();
            close(dialog);
        };
        // Closed by other means than close(): the focus back from nowhere.
        // (The close event of an earlier closing may come once the dialog
        // is open again.)
        const closed = () => {
            if (dialog.open) return;
            entry.unwire();
            entries.delete(dialog);
            shown.splice(shown.indexOf(dialog), 1);
            shade();
            resolve(dialog.returnValue);
            const at = document.activeElement;
            if ((!at || at === document.body) && usable(opener)) opener.focus();
        };
        const entry = {
            opener,
            resolve,
            closing: false,
            reopened: false,
            unwire: () => {
                dialog.removeEventListener('keydown', escape);
                dialog.removeEventListener('close', closed);
            },
        };
        dialog.addEventListener('keydown', escape);
        dialog.addEventListener('close', closed);
        entries.set(dialog, entry);
        dialog.inert = false;
        dialog.show();
        shown.push(dialog);
        (focus ?? dialog.querySelector('[autofocus]'))?.focus();
        // Inert once the screen reader has had the focus event.
        later(() => entries.get(dialog) === entry && !entry.closing && shade());
    });
}

// The ids of a box on its way out, out of the way of the one that follows
// it (its own references to them with them): the newest box is always
// #MessageBox.
function retire(box) {
    for (const element of [box, ...box.querySelectorAll('[id]')]) element.id += '-closing';
    for (const name of ['aria-labelledby', 'aria-describedby'])
        box.setAttribute(name, `${box.getAttribute(name)}-closing`);
}

// An information box: the caption, the lines as one text, a single OK.
// Escape, like OK, closes it. Each box is a new dialog, as each of the
// desktop's message boxes is a new window: the same one shown again, with
// the focus on the same OK, would give a screen reader nothing to announce.
export function showMessage(caption, lines) {
    const before = document.getElementById('MessageBox');
    const dialog = before.cloneNode(true);
    if (before.open) {
        retire(before);
        before.addEventListener('close', () => before.remove(), { once: true });
        before.after(dialog);
    } else {
        before.replaceWith(dialog);
    }
    dialog.querySelector('#MessageBoxCaption').textContent = caption;
    dialog.querySelector('#MessageBoxText').textContent = lines.join('\n');
    const ok = dialog.querySelector('#MessageBoxOk');
    ok.addEventListener('click', () => close(dialog, 'ok'));
    return run(dialog, ok);
}
