// The sample pane until its first sample: its buttons, a picture dropped on
// it or pasted into the page wait for a photo, and only then is the pane's
// code (sample.js, with its style sheet and the measuring module) fetched.
// Nothing of it is loaded for a visit that adds no sample.

// Where the page was opened from a folder its modules are one script, and
// the pane's code is already in it.
const paneCode = () => (typeof wireSample === 'function' ? Promise.resolve({ wireSample }) : import('./sample.js'));

export function startSample() {
    const pane = document.getElementById('Sample');
    if (!pane) return;
    let loading = null;
    const load = () => {
        loading ??= paneCode()
            .then(({ wireSample }) => wireSample())
            .catch((error) => {
                loading = null;
                throw error;
            });
        return loading;
    };
    const open = (file) => load().then((openSample) => openSample?.(file));
    for (const id of ['SampleCamera', 'SampleFile']) {
        const input = document.getElementById(id);
        input.addEventListener('change', () => {
            const file = input.files?.[0];
            input.value = ''; // the same file again is a new choice
            if (file) open(file);
        });
        // A hand on the button: the code is fetched while the browser's
        // chooser is open.
        for (const type of ['pointerdown', 'keydown']) input.addEventListener(type, () => load().catch(() => {}), { once: true });
    }
    const firstFile = (transfer) => [...(transfer?.files ?? [])][0] ?? null;
    // A file let go anywhere else would make the browser leave the page and
    // the answers with it.
    for (const type of ['dragover', 'drop'])
        window.addEventListener(type, (event) => {
            if ([...(event.dataTransfer?.types ?? [])].includes('Files')) event.preventDefault();
        });
    pane.addEventListener('dragenter', () => pane.classList.add('dropping'));
    pane.addEventListener('dragleave', (event) => {
        if (!pane.contains(event.relatedTarget)) pane.classList.remove('dropping');
    });
    pane.addEventListener('drop', (event) => {
        pane.classList.remove('dropping');
        const file = firstFile(event.dataTransfer);
        if (file) open(file);
    });
    document.addEventListener('paste', (event) => {
        if (event.target.closest?.('input:not([type=file]), textarea')) return;
        const file = firstFile(event.clipboardData);
        if (!file) return;
        event.preventDefault();
        open(file);
    });
}
