// Pictures of handwriting made for the sample pane's tests and benchmark:
// lines of joined "letters" drawn as pen strokes with a known slant on
// paper, in a page of the browser, and saved as JPEG or PNG bytes. Also
// the bad pictures: not an image, a corrupt JPEG, an empty page, a picture
// of no writing, and an EXIF orientation added to a JPEG.
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';

// The pane's texts, from the measuring module's build for Node (next to the
// built site unless named).
export async function sampleTexts() {
    const tables = process.env.POCHERKON_WEB_MEASURE || resolve(process.env.POCHERKON_WEB_SITE, '../web/node/measure-tables.js');
    const m = await createRequire(import.meta.url)(tables)({ wasmBinary: readFileSync(tables.replace(/\.js$/, '.wasm')) });
    const answer = m._pocherkon_sample_texts();
    const texts = JSON.parse(m.UTF8ToString(answer)).texts;
    m._free(answer);
    return texts;
}

// Runs in a page of any engine: draws the sample and gives its bytes as
// base64.
// `kind`: 'writing' | 'empty' | 'shapes'; `turn`: clockwise quarter turns of
// the paper (what a camera held sideways records).
export async function drawInPage({ width, height, kind, slant, lines, type, quality, turn, seed }) {
    let state = seed;
    const random = () => ((state = (state * 1103515245 + 12345) % 2147483648) / 2147483648);
    const across = turn % 2 === 1;
    const [w, h] = across ? [height, width] : [width, height];
    let canvas;
    if (typeof OffscreenCanvas === 'function') canvas = new OffscreenCanvas(w, h);
    else {
        canvas = document.createElement('canvas');
        canvas.width = w;
        canvas.height = h;
    }
    const ctx = canvas.getContext('2d');
    ctx.fillStyle = '#f4f1ea';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.translate(canvas.width / 2, canvas.height / 2);
    ctx.rotate((turn * Math.PI) / 2);
    ctx.translate(-width / 2, -height / 2);
    const unit = width / 60; // the x-height
    ctx.strokeStyle = '#1a1f3a';
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    ctx.lineWidth = unit * 0.16;
    if (kind === 'shapes') {
        // Blobs and bars: a photo of something, with no lines of letters.
        for (let i = 0; i < 14; i++) {
            ctx.fillStyle = `hsl(${random() * 360} 40% ${25 + random() * 40}%)`;
            ctx.beginPath();
            ctx.ellipse(random() * width, random() * height, unit * (4 + random() * 12), unit * (4 + random() * 12), random() * 3, 0, 7);
            ctx.fill();
        }
    } else if (kind === 'writing') {
        const lean = Math.tan(((90 - slant) * Math.PI) / 180); // x per unit of height
        const pitch = unit * 3.2;
        for (let line = 0; line < lines; line++) {
            const base = unit * 5 + line * pitch;
            let x = unit * 4;
            // The last line is short, as a paragraph's is; the others fill
            // the width, with a flush left margin and a ragged right.
            const end = line === lines - 1 ? width * 0.45 : width - unit * (4 + random() * 6);
            let first = true;
            while (x < end - unit * 6) {
                const letters = 3 + Math.floor(random() * 5);
                ctx.beginPath();
                for (let i = 0; i < letters; i++) {
                    const tall = first && i === 0 ? 2 : 1; // a capital starts the line
                    const h = unit * tall;
                    // One letter: its down-stroke at the slant, from the top
                    // to the baseline, then the join curving up to the next
                    // letter's top (a flatter, thinner stroke).
                    const top = { x: x + h * lean, y: base - h };
                    if (i === 0) ctx.moveTo(top.x, top.y);
                    ctx.lineTo(x, base);
                    // Letters leaning left stand further apart, so that the
                    // joins rising to the right stay flat, as a pen's do.
                    const next = x + unit * (0.95 + Math.max(0, -2 * lean));
                    if (i + 1 < letters) ctx.quadraticCurveTo(x + unit * 0.3, base + unit * 0.15, next + unit * lean, base - unit);
                    x = next;
                }
                ctx.stroke();
                first = false;
                x += unit * (1.2 + random());
            }
        }
    }
    const blob = canvas.convertToBlob
        ? await canvas.convertToBlob({ type, quality })
        : await new Promise((resolve) => canvas.toBlob(resolve, type, quality));
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
}

// A sample's bytes, drawn in a fresh page of `browser`.
export async function makeSample(
    browser,
    { width = 1600, height = 1100, kind = 'writing', slant = 60, lines = 7, type = 'image/jpeg', quality = 0.9, turn = 0, seed = 7 } = {},
) {
    const page = await browser.newPage();
    try {
        const base64 = await page.evaluate(drawInPage, { width, height, kind, slant, lines, type, quality, turn, seed });
        return Buffer.from(base64, 'base64');
    } finally {
        await page.close();
    }
}

// A JPEG with an EXIF block saying how to turn it (1 as taken, 6 a quarter
// turn clockwise, 3 half a turn, 8 three quarters), put after its start.
export function withOrientation(jpeg, orientation) {
    // TIFF, big-endian: one IFD with the one Orientation entry (0x0112).
    const tiff = Buffer.from([
        0x4d, 0x4d, 0x00, 0x2a, 0x00, 0x00, 0x00, 0x08, 0x00, 0x01, 0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01,
        0x00, orientation, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    ]);
    const body = Buffer.concat([Buffer.from('Exif\0\0', 'latin1'), tiff]);
    const length = Buffer.alloc(2);
    length.writeUInt16BE(body.length + 2);
    return Buffer.concat([jpeg.subarray(0, 2), Buffer.from([0xff, 0xe1]), length, body, jpeg.subarray(2)]);
}

// A JPEG whose data after its header is noise: it starts as one and cannot
// be read.
export function corrupted(jpeg) {
    const out = Buffer.from(jpeg);
    let state = 1;
    for (let i = 24; i < out.length - 2; i++) out[i] = (state = (state * 75 + 74) % 65537) & 0xff;
    return out;
}

// Writes bytes to a file in `folder` and gives its path.
export function save(folder, name, bytes) {
    const path = join(folder, name);
    writeFileSync(path, bytes);
    return path;
}
