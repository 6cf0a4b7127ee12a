// The sample pane's part of the site (see sample.js): its markup and texts
// from the measuring module's tables, its style sheets (one with the width
// at which the questionnaire takes the desktop's arrangement), and the
// measuring module for the worker and for pages opened from a folder. Called by
// build_site.mjs with
//   --measure-tables measure-tables.js --measure-module DIR --measure-single FILE
import { copyFileSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';

export async function buildSample({ args, escape, wide, formEms }) {
    const tablesJs = args['measure-tables'];
    const createMeasure = createRequire(import.meta.url)(tablesJs);
    const m = await createMeasure({ wasmBinary: readFileSync(tablesJs.replace(/\.js$/, '.wasm')) });
    const answer = m._pocherkon_sample_texts();
    const { texts, groupsShown } = JSON.parse(m.UTF8ToString(answer));
    m._free(answer);
    const t = (name) => {
        if (!(name in texts)) throw new Error(`no sample text ${name}`);
        return escape(texts[name]);
    };
    const check = (id, name, checked = true) =>
        `<label class="sample-check"><input type="checkbox" id="${id}"${checked ? ' checked' : ''}><span>${t(name)}</span></label>`;
    const button = (id, name, extra = '') => `<button type="button" id="${id}"${extra}>${t(name)}</button>`;
    const gauge = (id, name, keys) =>
        `<div class="gauge" id="${id}" tabindex="0" role="group" aria-roledescription="${t('Gauge')}" ` +
        `aria-label="${t(name)}" aria-describedby="${id}Keys" hidden><svg aria-hidden="true" overflow="visible" width="1" height="1"></svg></div>`;
    const html = `<section id="Sample" class="sample" aria-labelledby="SampleCaption">
<h2 id="SampleCaption">${t('Caption')}</h2>
<p id="SampleHint" class="sample-hint">${t('Hint')}</p>
<div class="sample-add">
<label class="sample-button"><input type="file" id="SampleCamera" accept="image/*" capture="environment"><span>${t('TakePhoto')}</span></label>
<label class="sample-button"><input type="file" id="SampleFile" accept="image/*"><span>${t('ChooseFile')}</span></label>
${button('SampleRemove', 'Remove', ' hidden')}
</div>
<p id="SampleStatus" class="sample-status" role="status"></p>
<div id="SampleWork" hidden>
<div class="sample-zoom">${button('SampleZoomIn', 'ZoomIn')}${button('SampleZoomOut', 'ZoomOut')}${button('SampleZoomFit', 'ZoomFit')}</div>
<div id="SampleView" tabindex="0" role="region" aria-label="${t('View')}" aria-describedby="SampleViewKeys">
<div id="SampleStage">
<canvas id="SampleCanvas" role="img" aria-label="${t('View')}"></canvas>
<svg id="SampleOverlay" aria-hidden="true"></svg>
${gauge('GaugeProtractor', 'Protractor')}
${gauge('GaugeRuler', 'Ruler')}
${gauge('GaugeScale', 'MmScale')}
</div>
</div>
<p id="SampleViewKeys" class="sample-note sample-keys">${t('ViewKeys')}</p>
<p id="GaugeProtractorKeys" class="sample-note sample-keys" hidden>${t('Protractor')}: ${t('ProtractorKeys')}</p>
<p id="GaugeRulerKeys" class="sample-note sample-keys" hidden>${t('Ruler')}: ${t('RulerKeys')}</p>
<p id="GaugeScaleKeys" class="sample-note sample-keys" hidden>${t('MmScale')}: ${t('MmScaleKeys')}</p>
<p id="SampleSummary" class="sample-summary"></p>
<div class="sample-options">
<fieldset><legend>${t('Overlays')}</legend>${check('SampleShowLines', 'ShowLines')}${check('SampleShowStrokes', 'ShowStrokes')}${check('SampleShowJoins', 'ShowJoins')}</fieldset>
<fieldset><legend>${t('Gauges')}</legend>${check('SampleGaugeProtractor', 'Protractor', false)}${check('SampleGaugeRuler', 'Ruler', false)}${check('SampleGaugeScale', 'MmScale', false)}</fieldset>
</div>
<p id="SampleScaleNote" class="sample-note"></p>
<div class="sample-scale"><label for="SampleKnownMm">${t('KnownLength')}</label><input type="number" id="SampleKnownMm" min="0.5" max="500" step="0.5" value="5" inputmode="decimal">${button('SampleSetScale', 'SetScale')}</div>
<h3 id="SampleSuggestionsCaption">${t('Suggestions')}</h3>
${button('SampleApplyAll', 'ApplyAll', ' hidden')}
<ul id="SampleSuggestions" aria-labelledby="SampleSuggestionsCaption"></ul>
<p id="SampleCannot" class="sample-note"></p>
</div>
</section>`;
    // The pane's code with the texts it says as it works written in.
    const code = readFileSync(join(args.sources, 'sample.js'), 'utf8');
    const marked = /^const sampleTexts = .*\/\/ @texts$/m;
    if (!marked.test(code)) throw new Error('sample.js: no line for its texts');
    const js = code.replace(marked, `const sampleTexts = ${JSON.stringify({ texts, groupsShown })};`);

    // Named with its digest in the page, as the other style sheets are.
    const styles = {
        'sample.css': readFileSync(join(args.sources, 'sample.css'), 'utf8').replaceAll('{{WIDE}}', wide),
    };
    const write = (out) => {
        writeFileSync(join(out, 'sample.js'), js);
        writeFileSync(
            join(out, 'sample-view.css'),
            readFileSync(join(args.sources, 'sample-view.css'), 'utf8').replaceAll('{{WIDE}}', wide).replaceAll('{{FORM_EMS}}', formEms),
        );
        writeFileSync(join(out, 'sample.css'), styles['sample.css']);
        for (const name of ['samplestart.js', 'measure_worker.js']) copyFileSync(join(args.sources, name), join(out, name));
        for (const name of readdirSync(args['measure-module'])) copyFileSync(join(args['measure-module'], name), join(out, name));
        copyFileSync(args['measure-single'], join(out, 'local-measure.js'));
    };
    // For the page opened from a folder, joined with the other modules.
    const local = { 'sample.js': js };
    return { html, write, local, styles };
}
