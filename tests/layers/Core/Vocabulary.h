#pragma once
// A vocabulary header that the layer check's fixture includes from everywhere.
