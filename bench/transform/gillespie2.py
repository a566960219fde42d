# gillespie.py with twice the molecules (gillespie2.vyr).
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gillespie import simulate  # noqa: E402

simulate(200000)
