// Keeps the whole site after one visit, so the page opens with no network.
// The list and the cache's name are written when the site is built.
const CACHE = 'pocherkon-{{VERSION}}';
const FILES = {{FILES}};

self.addEventListener('install', (event) => {
    event.waitUntil(
        caches
            .open(CACHE)
            .then((cache) => cache.addAll(FILES))
            .then(() => self.skipWaiting()),
    );
});

self.addEventListener('activate', (event) => {
    event.waitUntil(
        caches
            .keys()
            .then((names) => Promise.all(names.filter((n) => n !== CACHE).map((n) => caches.delete(n))))
            .then(() => self.clients.claim()),
    );
});

// Cache first: the site changes only with a new build, which comes with a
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
