# Lets a developer run pytest by hand from a default build: without PYTHONPATH (which ctest sets to the
# build's module folder) the modules are imported from build/python/.
import os
import sys

if not os.environ.get("PYTHONPATH"):
    sys.path.insert(0, os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "build", "python")))
