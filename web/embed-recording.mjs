// Hands the recording to the page as a script: browsers do not let a page
// opened from the file system read a file beside it, but they run its
// scripts.
//
//     node embed-recording.mjs <recording.cast> <recording.js>

import {readFileSync, writeFileSync} from 'node:fs';

const [input, output] = process.argv.slice(2);
if (!input || !output) {
  console.error('usage: node embed-recording.mjs <recording.cast> <recording.js>');
  process.exit(2);
}
const text = readFileSync(input, 'utf8');
writeFileSync(output, `window.tmorphRecording = ${JSON.stringify(text)};\n`);
