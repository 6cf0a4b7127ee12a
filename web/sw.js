// Keeps the whole site after one visit, so the page opens with no network.
// The release's name and each of its files (by the address the page asks
// for it by) with its SHA-256 are written when the site is built.
//
// One page, one release: a page and everything it asks for later (the
// WebAssembly may come seconds after the form) are served from the cache
// of the release that served the page. So a new worker waits while pages of
// the old release are open, and takes over early only when the one such
// page asks (app.js's release.js: where nothing on screen would be lost,
// just before it reloads).
const RELEASE = '{{VERSION}}';
const FILES = {{FILES}};

// This program's caches are told from those of other sites on the same
// origin (another program under another path, say) by their names.
const PREFIX = `pocherkon ${self.registration.scope} `;
const CACHE = PREFIX + RELEASE;

async function sha256(response) {
    const digest = await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer());
    return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
}

// Each file first as the browser's HTTP cache gives it: on a first visit
// that is the copy the page itself has just loaded, so nothing comes twice.
// It is kept only if it has this release's digest; otherwise (the HTTP
// cache, a host or a proxy still holding the last release's) it is asked
// of the server itself, past the HTTP cache, and checked again. A release
// that does not arrive whole is not installed: the browser tries again at a
// later visit.
async function fetchChecked(name, digest) {
    let response;
    for (const cache of ['default', 'reload']) {
        response = await fetch(new Request(name, { cache }));
        if (response.ok && (await sha256(response)) === digest) return response;
    }
    throw new Error(`${name}: ${response.ok ? `not of release ${RELEASE}` : response.status}`);
}

async function fill() {
    const cache = await caches.open(CACHE);
    // Files of the same bytes under two names (the page as './' and as
    // 'index.html') are fetched once.
    const fetched = new Map();
    try {
        for (const [name, digest] of Object.entries(FILES)) {
            if (!fetched.has(digest)) fetched.set(digest, await fetchChecked(name, digest));
            await cache.put(name, fetched.get(digest).clone());
        }
    } catch (error) {
        await caches.delete(CACHE);
        throw error;
    }
}

self.addEventListener('install', (event) => event.waitUntil(fill()));

self.addEventListener('activate', (event) => {
    event.waitUntil(
        caches
            .keys()
            .then((names) => Promise.all(names.filter((n) => n.startsWith(PREFIX) && n !== CACHE).map((n) => caches.delete(n))))
            .then(() => self.clients.claim()),
    );
});

// Asked by the one open page of the old release: taken over only if it is
// still the only one, so that no other page gets this release's files.
self.addEventListener('message', (event) => {
    if (event.data !== 'take over') return;
    event.waitUntil(
        self.clients.matchAll({ type: 'window', includeUncontrolled: true }).then((pages) => {
            const alone = pages.length === 1 && pages[0].id === event.source?.id;
            event.ports[0]?.postMessage(alone);
            if (alone) return self.skipWaiting();
        }),
    );
});

// Cache first: the site changes only with a new release, which comes with a
// new worker and a new cache.
self.addEventListener('fetch', (event) => {
    if (event.request.method !== 'GET' || new URL(event.request.url).origin !== location.origin) return;
    event.respondWith(
        caches
            .open(CACHE)
            .then((cache) => cache.match(event.request, { ignoreSearch: true }))
            .then((hit) => hit ?? fetch(event.request)),
    );
});
