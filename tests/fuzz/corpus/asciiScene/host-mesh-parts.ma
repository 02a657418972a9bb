//Maya ASCII 2019 scene
requires maya "2019";
createNode transform -n "box";
createNode mesh -n "boxShape" -p "box";
	setAttr ".uvst[0].uvsn" -type "string" "map1";
	setAttr -s 5 ".uvst[0].uvsp[0:4]" -type "float2" 0 0 1 0 1 1 0 1 0.5 0.5;
	setAttr -s 5 ".vt[0:4]"
		0 0 0 1 0 0 1 1 0
		0 1 0 2 0.5 0;
	setAttr -s 2 ".pt[1:2]" -type "float3" 0 0 0.5 0 0 -0.5;
	setAttr -s 6 ".ed[0:5]"
		0 1 0 1 2 0 2 3 0
		3 0 0 1 4 1 4 2 1;
	setAttr -s 2 -ch 7 ".fc[0:1]" -type "polyFaces" 
		f 4 0 1 2 3
		mu 0 4 0 1 2 3
		h 3 0 1 2 mf 4 1 1 1 1 mh 3 0 0 0
		f 3 4 5 -2 mu 0 3 1 4 2 mc 0 3 0 1 2;
createNode mesh -n "fedShape" -p "box";
	setAttr -s 2 ".ed[0:1]" 0 1 0 1 2 0;
	setAttr ".fc[0]" -type "polyFaces" f 3 0 1 -1;
// End of parts.ma
