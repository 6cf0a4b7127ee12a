// What every browser test shares: a static server for the built site on a
// port of its own, headless Chromium with a Russian default locale and a
// profile of its own, and polling with a generous limit.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import puppeteer from 'puppeteer-core';

export const site = process.env.POCHERKON_WEB_SITE;

const types = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.svg': 'image/svg+xml',
    '.webmanifest': 'application/manifest+json',
};

// Serves the site as any static host would; `requests` records every path
// asked for, `responses` each answer's path and status. With `validators`
// every file carries its date and an entity tag, and a request that names
// the copy it holds is answered 304 with no body, as most hosts do.
export async function serve(root = site, { validators = false } = {}) {
    if (!root) throw new Error('POCHERKON_WEB_SITE names the built site');
    root = resolve(root);
    const requests = [];
    const responses = [];
    const server = createServer((request, response) => {
        const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
        requests.push(path);
        const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
        const answer = (status, headers, body) => {
            responses.push({ path, status });
            response.writeHead(status, headers);
            response.end(body);
        };
        let stat;
        try {
            stat = statSync(file);
            if (!file.startsWith(root) || !stat.isFile()) throw new Error();
        } catch {
            answer(404);
            return;
        }
        const headers = { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' };
        if (validators) {
            headers.ETag = `"${stat.size.toString(16)}-${Math.trunc(stat.mtimeMs).toString(16)}"`;
            headers['Last-Modified'] = stat.mtime.toUTCString();
            const held = request.headers['if-none-match']?.split(/\s*,\s*/) ?? [];
            if (held.includes(headers.ETag) || held.includes('*')) return answer(304, { ETag: headers.ETag });
        }
        answer(200, headers, readFileSync(file));
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const origin = `http://127.0.0.1:${server.address().port}`;
    return { origin, requests, responses, close: () => new Promise((resolve) => server.close(resolve)) };
}

// `args`: more of Chromium's switches (such as --js-flags=--jitless).
export async function launch({ args = [] } = {}) {
    const profile = mkdtempSync(join(tmpdir(), 'pocherkon-chromium-'));
    const browser = await puppeteer.launch({
        executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
        headless: true,
        userDataDir: profile,
        protocolTimeout: 120000,
        env: { ...process.env, LANG: 'ru_RU.UTF-8', LANGUAGE: 'ru' },
        args: [
            '--no-sandbox',
            '--disable-gpu',
            '--disable-quic',
            '--no-first-run',
            '--disable-background-networking',
            '--disable-component-update',
            '--disable-sync',
            '--lang=ru-RU',
            '--accept-lang=ru-RU,ru',
            ...args,
        ],
    });
    const close = async () => {
        await browser.close();
        rmSync(profile, { recursive: true, force: true });
    };
    return { browser, close };
}

// Polls until `check` gives a true value; fails after `limit` ms.
export async function until(check, what, limit = 60000) {
    const start = Date.now();
    for (;;) {
        const value = await check();
        if (value) return value;
        if (Date.now() - start > limit) throw new Error(`gave up waiting for ${what}`);
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
}

// A tab whose default locale (Intl's) is Russian: headless Chromium takes
// navigator.language from --lang but leaves Intl in English. `languages`
// (as in Accept-Language) replaces the languages the user asks for.
export async function newPage(browser, { width = 1280, height = 900, locale = 'ru-RU', languages = null } = {}) {
    const page = await browser.newPage();
    const session = await page.createCDPSession();
    await session.send('Emulation.setLocaleOverride', { locale });
    if (languages)
        await session.send('Emulation.setUserAgentOverride', { userAgent: await browser.userAgent(), acceptLanguage: languages });
    await page.setViewport({ width, height });
    page.on('pageerror', (error) => console.error('page error:', error.message));
    return page;
}

// In the page: `new Date()` gives `clock` (local time) from now on.
export function fixClock(clock) {
    const Real = Date;
    window.Date = class extends Real {
        constructor(...args) {
            if (args.length) super(...args);
            else super(clock.year, clock.month - 1, clock.day, clock.hour, clock.minute, 17);
        }
        static now() {
            return new window.Date().getTime();
        }
    };
}

// Before the page's own scripts: a clock fixed at `clock` (local time) for
// `new Date()`, and a save dialog that records what is written to the file
// it hands back (window.saved: one byte array per save; window.pickerCalls:
// the options it was called with). `picker: false` leaves the browser
// without a save dialog, so the page falls back to a download.
export async function prepare(page, { clock = null, picker = true } = {}) {
    if (clock) await page.evaluateOnNewDocument(fixClock, clock);
    await page.evaluateOnNewDocument(
        (picker) => {
            window.saved = [];
            window.pickerCalls = [];
            if (!picker) {
                delete window.showSaveFilePicker;
                return;
            }
            window.showSaveFilePicker = async (options) => {
                window.pickerCalls.push({ ...options, startIn: Boolean(options?.startIn) });
                const chunks = [];
                return {
                    kind: 'file',
                    name: options?.suggestedName,
                    createWritable: async () => ({
                        write: async (data) => chunks.push(...new Uint8Array(data)),
                        close: async () => window.saved.push(chunks.splice(0)),
                    }),
                };
            };
        },
        picker,
    );
}

export async function openSite(page, origin) {
    await page.goto(origin + '/', { waitUntil: 'load' });
    await until(() => page.evaluate(() => document.documentElement.dataset.ready === '1'), 'the page to be ready');
}

// Report lines of a golden file (Windows-1251, CR LF).
export function decodeReport(bytes) {
    const text = new TextDecoder('windows-1251').decode(bytes);
    if (!text.endsWith('\r\n')) throw new Error('a report file ends with CR LF');
    return text.slice(0, -2).split('\r\n');
}

// The golden files carry the default maker's details; a build configured
// with others writes those.
export function goldenBytes(path) {
    let text = readFileSync(path).toString('latin1');
    const put = (from, to) => {
        if (to && to !== from) text = text.replace(from, to);
    };
    put('feedback@pocherkon.example', process.env.POCHERKON_CONTACT_EMAIL);
    put('pocherkon.example', process.env.POCHERKON_CONTACT_SITE);
    return Buffer.from(text, 'latin1');
}

export const goldenDir = new URL('../core/golden/', import.meta.url).pathname;

// Reports that the page can be made to write with a Russian locale (":"
// between hours and minutes), from tests/core/golden_report_test.cpp.
const all = (index, extra = {}) => ({
    ...Object.fromEntries(['RG1', 'RG2', 'RG3', 'RG4', 'RG5', 'RG6', 'RG7', 'RG8', 'RG9', 'RG11', 'RG12', 'RG13', 'RG14'].map((g) => [g, index])),
    B1: false,
    B2: false,
    B3: false,
    B4: false,
    ...extra,
});
export const goldens = [
    { file: 'default.txt', answers: null, clock: { year: 2008, month: 3, day: 5, hour: 14, minute: 7 } },
    {
        file: 'options-0.txt',
        answers: all(0, { B1: true, B2: true, B3: true, B4: true }),
        clock: { year: 2009, month: 1, day: 2, hour: 0, minute: 5 },
    },
    { file: 'options-1.txt', answers: all(1, { B1: true }), clock: { year: 2011, month: 10, day: 1, hour: 9, minute: 30 } },
    {
        file: 'options-4.txt',
        answers: { ...all(4, { B4: true }), RG7: 1, RG8: 1, RG9: 0, RG11: 1 },
        clock: { year: 2000, month: 2, day: 29, hour: 13, minute: 1 },
    },
    {
        file: 'options-6.txt',
        answers: { ...all(1, { B2: true, B4: true }), RG1: 0, RG5: 6, RG6: 6, RG7: 0, RG8: 0, RG9: 2, RG11: 0, RG14: 0 },
        clock: { year: 2021, month: 11, day: 11, hour: 11, minute: 11 },
    },
    {
        file: 'options-7.txt',
        answers: { ...all(2), RG1: 1, RG5: 7, RG6: 0, RG7: 1, RG8: 1, RG9: 3, RG11: 1, RG14: 1 },
        clock: { year: 1999, month: 12, day: 31, hour: 12, minute: 59 },
    },
];

// axe-core is put into the page through the debugging protocol, which the
// page's own policy of scripts does not cover; no violation may be found.
let axeSource = null;
export async function checkAxe(page, what) {
    axeSource ??= readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
    const results = await page.evaluate(async (source) => {
        if (!window.axe) (0, eval)(source);
        return window.axe.run(document, { resultTypes: ['violations'] });
    }, axeSource);
    const found = results.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
    assert.deepEqual(found, [], `axe-core, ${what}`);
}
