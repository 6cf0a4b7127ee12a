// A page opened from a folder (file://) may load neither module scripts nor
// a separate .wasm. There the module script before this one did not run, so
// the same code comes as classic scripts: the core with its WebAssembly
// inside, then the page's modules joined into one.
if (!document.documentElement.dataset.started) {
    for (const name of ['local-core.js', 'local-app.js']) {
        const script = document.createElement('script');
        script.src = name;
        script.async = false; // in this order
        document.head.append(script);
    }
}
