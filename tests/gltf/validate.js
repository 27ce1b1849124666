// Runs the Khronos glTF validator on every file named on the command line and
// prints one line per file: its name, its errors and warnings, and each of
// them. Exits with 1 when any file has an error or a warning.
'use strict';
const fs = require('fs');
const path = require('path');
const validator = require('gltf-validator');

async function check(file) {
    const bytes = new Uint8Array(fs.readFileSync(file));
    const report = await validator.validateBytes(bytes, {
        uri: path.basename(file),
        maxIssues: 0,
        externalResourceFunction: (uri) =>
            new Promise((resolve, reject) => {
                fs.readFile(path.join(path.dirname(file), decodeURIComponent(uri)), (err, data) =>
                    err ? reject(err.toString()) : resolve(new Uint8Array(data)));
            }),
    });
    const issues = report.issues;
    const lines = [`${file}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, ` +
                   `${issues.numInfos} infos, ${issues.numHints} hints`];
    for (const m of issues.messages) {
        if (m.severity <= 1) lines.push(`  ${m.severity === 0 ? 'error' : 'warning'} ${m.code} ${m.pointer || ''}: ${m.message}`);
    }
    console.log(lines.join('\n'));
    return issues.numErrors + issues.numWarnings === 0;
}

(async () => {
    let clean = true;
    for (const file of process.argv.slice(2)) {
        try {
            if (!(await check(file))) clean = false;
        } catch (e) {
            console.log(`${file}: the validator failed: ${e}`);
            clean = false;
        }
    }
    process.exit(clean ? 0 : 1);
})();
