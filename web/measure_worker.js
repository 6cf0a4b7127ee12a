// A sample's way from the decoded photo to what was measured on it: scaled
// down to the working size, made grey, measured by the measuring module
// (measure.js and its .wasm), and turned the right way up where the
// measuring found it lying otherwise. The page runs it as a worker, so that
// the page stays responsive and the photo's scaling and measuring are done
// on a thread of their own; where no worker can be started (a page opened
// from a folder) the page loads this same script and calls it directly.
'use strict';
(() => {
    const inWorker = typeof WorkerGlobalScope !== 'undefined' && self instanceof WorkerGlobalScope;
    let module = null; // the measuring module, once loaded
    let kept = null; // the picture at the working size: { canvas, grey, width, height }

    const canvasOf = (width, height) => {
        if (typeof OffscreenCanvas === 'function') return new OffscreenCanvas(width, height);
        const canvas = document.createElement('canvas');
        canvas.width = width;
        canvas.height = height;
        return canvas;
    };

    // `source` at width × height, turned by `turn` degrees clockwise, on white.
    function draw(source, width, height, turn = 0) {
        const across = turn === 90 || turn === 270;
        const out = canvasOf(across ? height : width, across ? width : height);
        const ctx = out.getContext('2d', { willReadFrequently: true });
        ctx.imageSmoothingQuality = 'high';
        ctx.fillStyle = '#fff';
        ctx.fillRect(0, 0, out.width, out.height);
        ctx.translate(out.width / 2, out.height / 2);
        ctx.rotate((turn * Math.PI) / 180);
        ctx.drawImage(source, -width / 2, -height / 2, width, height);
        return out;
    }

    function greyOf(canvas) {
        const { data } = canvas.getContext('2d', { willReadFrequently: true }).getImageData(0, 0, canvas.width, canvas.height);
        const grey = new Uint8Array(canvas.width * canvas.height);
        for (let i = 0, j = 0; j < grey.length; i += 4, j++) grey[j] = (data[i] * 77 + data[i + 1] * 150 + data[i + 2] * 29) >> 8;
        return grey;
    }

    const keep = (canvas) => {
        kept = { canvas, grey: greyOf(canvas), width: canvas.width, height: canvas.height };
    };

    // A copy of the kept picture for the page to show.
    const picture = () =>
        typeof OffscreenCanvas === 'function' && kept.canvas instanceof OffscreenCanvas ? createImageBitmap(kept.canvas) : kept.canvas;

    // The decoded photo at no more than `workPixels`: scaled by the
    // browser's own high-quality resampling where it can. `pixels` is how
    // many the photo had.
    async function prepare(bitmap, workPixels) {
        const pixels = bitmap.width * bitmap.height;
        const shrink = Math.min(1, Math.sqrt(workPixels / pixels));
        const width = Math.max(1, Math.floor(bitmap.width * shrink));
        const height = Math.max(1, Math.floor(bitmap.height * shrink));
        try {
            const scaled =
                shrink < 1
                    ? await createImageBitmap(bitmap, { resizeWidth: width, resizeHeight: height, resizeQuality: 'high' }).catch(() => bitmap)
                    : bitmap;
            keep(draw(scaled, width, height));
            if (scaled !== bitmap) scaled.close();
        } finally {
            bitmap.close();
        }
        return { pixels, width, height, picture: await picture() };
    }

    // The module's C interface: the bytes copied in, the answer's JSON out.
    function call(options) {
        const m = module;
        const { grey, width, height } = kept;
        const at = m._malloc(grey.length);
        if (!at) return null;
        try {
            m.HEAPU8.set(grey, at);
            const k = options.known ?? {};
            const answer = m._pocherkon_measure_sample(at, width, height, options.mmPerPx ?? 0, k.x1 ?? 0, k.y1 ?? 0, k.x2 ?? 0, k.y2 ?? 0, k.mm ?? 0);
            if (!answer) return null;
            const json = m.UTF8ToString(answer);
            m._free(answer);
            return JSON.parse(json);
        } finally {
            m._free(at);
        }
    }

    // Measures the kept picture; one found lying on its side or upside down
    // is kept (and given back) the way it was read.
    async function measure(options = {}) {
        if (!module) throw new Error('no measuring module');
        const result = call(options);
        if (!result?.turn) return { result, picture: null };
        keep(draw(kept.canvas, kept.width, kept.height, result.turn));
        return { result, picture: await picture() };
    }

    const pipeline = {
        prepare,
        measure,
        load: (create) =>
            Promise.resolve(create()).then((m) => {
                module = m;
            }),
    };
    if (!inWorker) {
        window.pocherkonPipeline = pipeline;
        return;
    }
    let loading;
    try {
        importScripts('measure.js');
        loading = pipeline.load(self.createMeasure);
    } catch (error) {
        loading = Promise.reject(error);
    }
    // Preparing needs no module; measuring waits for it.
    loading.catch(() => {});
    self.onmessage = async ({ data }) => {
        try {
            if (data.kind === 'prepare') {
                const answer = await prepare(data.bitmap, data.workPixels);
                self.postMessage({ id: data.id, answer }, [answer.picture].filter((p) => p instanceof ImageBitmap));
            } else {
                await loading;
                const answer = await measure(data.options);
                self.postMessage({ id: data.id, answer }, answer.picture ? [answer.picture] : []);
            }
        } catch (error) {
            self.postMessage({ id: data.id, error: String(error?.message ?? error), memory: error?.name === 'RangeError' });
        }
    };
    self.postMessage({ ready: true });
})();
