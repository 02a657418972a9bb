//Maya ASCII 2019 scene
//Name: instances.ma
requires maya "2019";
currentUnit -l centimeter -a degree -t film;
createNode transform -n "grp";
	setAttr ".t" -type "double3" 0 2 0 ;
createNode transform -n "arm" -p "grp";
createNode mesh -n "armShape" -p "arm";
	setAttr -k off ".v";
	setAttr -s 3 ".vt[0:2]"  0 0 0 1 0 0 0 1 0 ;
	setAttr -s 3 ".ed[0:2]"  0 1 0 1 2 0 2 0 0
		;
	setAttr ".fc[0]" -type "polyFaces" 
		f 3 0 1 2 ;
createNode transform -n "copy";
parent -s -nc -r -add "|grp|arm|armShape" "copy";
select -ne :time1;
	setAttr -k on ".o" 1 ;
// End of instances.ma
