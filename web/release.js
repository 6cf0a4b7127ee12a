// When a new release of the site reaches a page that is open. Its worker
// (sw.js) installs in the background while the page is used, and waits
// while pages of the old release are open; so a returning user gets it at
// the latest on the next visit after that. Sooner, at once, only where
// nothing on screen would be lost (every answer at its default, no window
// open, no command waiting) and this is the only page of the program: the
// new worker takes over, the page reloads, and says so. Otherwise it says
// that the new release comes with the next visit.

const REOPENED = 'pocherkon: new release';

function takeOver(worker) {
    return new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = (event) => resolve(event.data === true);
        worker.postMessage('take over', [channel.port2]);
    });
}

// `loaded` settles once the page has everything it asks for (the core or
// its failure); `idle()` tells whether a reload would lose nothing; `tell`
// shows a notice in the words of `tables`.
export async function watchReleases({ loaded, idle, tell, tables }) {
    const { captions } = await tables;
    if (history.state === REOPENED) {
        history.replaceState(null, '');
        tell(captions.ReleaseOpened);
    }
    const registration = await navigator.serviceWorker.register('sw.js');
    let handled = false;
    const installed = async (worker) => {
        // The first release's worker has no page of an older one to wait for.
        if (handled || !navigator.serviceWorker.controller) return;
        handled = true;
        await loaded;
        if (idle()) {
            const reload = () => {
                history.replaceState(REOPENED, '');
                location.reload();
            };
            navigator.serviceWorker.addEventListener('controllerchange', reload, { once: true });
            if (await takeOver(worker)) return;
            navigator.serviceWorker.removeEventListener('controllerchange', reload);
        }
        tell(captions.ReleaseWaiting);
    };
    const follow = (worker) => {
        if (!worker) return;
        if (worker.state === 'installed') installed(worker);
        else worker.addEventListener('statechange', () => worker.state === 'installed' && installed(worker));
    };
    follow(registration.waiting ?? registration.installing);
    registration.addEventListener('updatefound', () => follow(registration.installing));
}
