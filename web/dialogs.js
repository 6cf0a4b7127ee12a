// Every modal dialog of the page is shown through run(): the report, the
// information boxes and the error box. It moves the focus into the dialog
// and, once the dialog is closed however that happens, back to the control
// that had it, and it resolves with the dialog's return value.

export function run(dialog, focus) {
    return new Promise((resolve) => {
        const opener = document.activeElement;
        dialog.returnValue = '';
        dialog.addEventListener(
            'close',
            () => {
                // The close event comes a moment after Escape closed the
                // dialog: by then the browser may have put the focus back
                // and the user moved on, which is left alone.
                const lost = document.activeElement === document.body || dialog.contains(document.activeElement);
                if (lost && opener instanceof HTMLElement && opener.isConnected) opener.focus();
                resolve(dialog.returnValue);
            },
            { once: true },
        );
        dialog.showModal();
        (focus ?? dialog.querySelector('[autofocus]'))?.focus();
    });
}

const box = () => document.getElementById('MessageBox');

// An information box: the caption, the lines as one text, a single OK.
// Escape, like OK, closes it.
export function showMessage(caption, lines) {
    const dialog = box();
    dialog.querySelector('#MessageBoxCaption').textContent = caption;
    dialog.querySelector('#MessageBoxText').textContent = lines.join('\n');
    return run(dialog, dialog.querySelector('#MessageBoxOk'));
}

export function wireMessageBox() {
    const dialog = box();
    dialog.querySelector('#MessageBoxOk').addEventListener('click', () => dialog.close('ok'));
}
