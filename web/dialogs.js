// Every modal dialog of the page is shown through run(): the report, the
// information boxes and the error box. It moves the focus into the dialog
// and, once the dialog is closed however that happens, back to the control
// that had it, and it resolves with the dialog's return value.
//
// A dialog is shown with show() and made modal here: the rest of the page
// goes inert once the focus is inside it, and Escape closes it. A dialog
// opened with showModal() takes the focus from a control that has gone
// inert that moment, and a screen reader (Orca with Chromium) loses track
// and says nothing of the dialog. The information boxes are alert dialogs,
// as the desktop's message boxes are alerts: a screen reader reads each one
// out as it appears, even when it follows another at once.

const shown = []; // the open dialogs, the newest last
const openers = new Map(); // each open dialog's opener
const closing = new Set(); // dialogs about to close, still on screen

// Everything but the newest dialog (and those about to go) out of reach.
function shade() {
    const top = shown.at(-1);
    for (const element of document.body.children)
        element.inert = Boolean(top) && element !== top && !closing.has(element);
}

// Closes a dialog as its buttons and Escape do: the focus goes back first,
// while the dialog is still there, and the dialog goes a frame later. A
// screen reader whose place was in a dialog already gone (Orca in Chromium)
// takes the next focus silently, so neither the return nor the next
// walkthrough step would be heard.
export function close(dialog, value = '') {
    if (!dialog.open || closing.has(dialog)) return;
    const opener = openers.get(dialog);
    shown.splice(shown.indexOf(dialog), 1);
    closing.add(dialog);
    shade();
    // After the key or click that closes it, which would otherwise go on to
    // the opener (Enter on OK pressing "Сохранить" again).
    later(() => {
        if (opener instanceof HTMLElement && opener.isConnected) opener.focus();
        later(() => {
            closing.delete(dialog);
            dialog.close(value);
        });
    });
}

// Where the focus goes back to once a dialog has closed, kept until then
// so that a dialog opened the moment another closed (the walkthrough's
// next step) leads back to the same place.
let returning = null;

// After the next frame, when the accessibility tree has caught up.
const later = (then) => requestAnimationFrame(() => setTimeout(then));

const lost = (at) => !at || at === document.body || Boolean(at.closest('dialog:not([open])'));

export function run(dialog, focus) {
    return new Promise((resolve) => {
        const active = document.activeElement;
        const opener = returning ?? active;
        returning = null;
        dialog.returnValue = '';
        const escape = (event) => {
            if (event.key !== 'Escape' || shown.at(-1) !== dialog) return;
            event.preventDefault();
            close(dialog);
        };
        dialog.addEventListener('keydown', escape);
        dialog.addEventListener(
            'close',
            () => {
                dialog.removeEventListener('keydown', escape);
                openers.delete(dialog);
                if (shown.includes(dialog)) shown.splice(shown.indexOf(dialog), 1);
                shade();
                returning = opener;
                resolve(dialog.returnValue);
                // Back on the opener unless another dialog has opened by
                // then or the user has moved on; once the page is out of
                // the dialog's shade, or a screen reader is told of a
                // control without its name.
                later(() => {
                    if (returning !== opener) return;
                    returning = null;
                    if (shown.length && !shown.at(-1).contains(opener)) return;
                    if (opener instanceof HTMLElement && opener.isConnected && lost(document.activeElement)) opener.focus();
                });
            },
            { once: true },
        );
        dialog.inert = false; // shaded by a dialog before it
        dialog.show();
        shown.push(dialog);
        openers.set(dialog, opener);
        (focus ?? dialog.querySelector('[autofocus]'))?.focus();
        // Inert once the screen reader has had the focus event.
        later(() => dialog.open && shade());
    });
}

const box = () => document.getElementById('MessageBox');

// An information box: the caption, the lines as one text, a single OK.
// Escape, like OK, closes it. Each box is a new dialog, as each of the
// desktop's message boxes is a new window: the same one shown again, with
// the focus on the same OK, would give a screen reader nothing to announce.
export function showMessage(caption, lines) {
    const old = box();
    const dialog = old.cloneNode(true);
    old.replaceWith(dialog);
    dialog.querySelector('#MessageBoxCaption').textContent = caption;
    dialog.querySelector('#MessageBoxText').textContent = lines.join('\n');
    const ok = dialog.querySelector('#MessageBoxOk');
    ok.addEventListener('click', () => close(dialog, 'ok'));
    return run(dialog, ok);
}
