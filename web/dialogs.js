// Every modal dialog of the page is shown through run(): the report, the
// information boxes and the error box. It moves the focus into the dialog
// and, once the dialog is closed however that happens, back to the control
// that had it, and it resolves with the dialog's return value.

// Where the focus goes back to once a dialog has closed, kept until then
// so that a dialog opened the moment another closed (the walkthrough's
// next step) leads back to the same place.
let returning = null;

export function run(dialog, focus) {
    return new Promise((resolve) => {
        const active = document.activeElement;
        const opener = active && active !== document.body && !active.closest('dialog:not([open])') ? active : returning;
        returning = null;
        dialog.returnValue = '';
        dialog.addEventListener(
            'close',
            () => {
                returning = opener;
                resolve(dialog.returnValue);
                // Once the page is out of the dialog's shadow: a control
                // focused while it is still inert reaches a screen reader
                // without its name. Left alone if another dialog has
                // opened by then, or the user has moved on.
                requestAnimationFrame(() =>
                    setTimeout(() => {
                        if (returning !== opener) return;
                        returning = null;
                        if (document.querySelector('dialog[open]')) return;
                        if (!(opener instanceof HTMLElement) || !opener.isConnected) return;
                        const at = document.activeElement;
                        const lost = !at || at === document.body || dialog.contains(at);
                        // Focused afresh even where the browser has put the
                        // focus back already, so that the return is told.
                        if (at === opener) opener.blur();
                        if (lost || at === opener) opener.focus();
                    }),
                );
            },
            { once: true },
        );
        dialog.showModal();
        (focus ?? dialog.querySelector('[autofocus]'))?.focus();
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
    ok.addEventListener('click', () => dialog.close('ok'));
    return run(dialog, ok);
}
