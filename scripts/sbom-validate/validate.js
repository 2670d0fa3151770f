// Validates CycloneDX JSON files against CycloneDX's published JSON schema
// of the version each names (strict: no properties the schema lacks).
// Usage: node validate.js FILE...; exit status 1 when one is not valid.
'use strict'
const fs = require('fs')
const CDX = require('@cyclonedx/cyclonedx-library')

// The document's schema version and what is wrong with it (null: nothing).
async function validate (file) {
  const text = fs.readFileSync(file, 'utf8')
  const version = JSON.parse(text).specVersion
  let errors
  try {
    errors = await new CDX.Validation.JsonStrictValidator(version).validate(text)
  } catch (e) {
    // The library has no schema of that version.
    return { version, problem: `${JSON.stringify(version)} is no CycloneDX version it knows (${e.message})` }
  }
  return { version, problem: errors === null ? null : JSON.stringify(errors, null, 2) }
}

(async () => {
  let failed = false
  for (const file of process.argv.slice(2)) {
    const { version, problem } = await validate(file)
    if (problem !== null) {
      failed = true
      console.error(`${file}: not valid CycloneDX:\n${problem}`)
    } else {
      console.log(`${file}: valid CycloneDX ${version}`)
    }
  }
  process.exit(failed ? 1 : 0)
})().catch((e) => { console.error(e); process.exit(2) })
